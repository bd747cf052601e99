#pragma once

#include <QString>

class LibraryHost;
class LibraryPane;
class QWidget;

// Makes the library view. The web engine is a large library whose loading and set-up take a
// good part of a second, so the program does not link it: the view and the engine are in the
// module "plenora-libraryview", loaded when the first view is made, after the main window is on
// the screen. Programs that link the view themselves (tests) hand in a factory instead.
//
// Before the module is loaded, the loader makes the OpenGL context the web engine shares its
// contexts with (the engine requires one); the module composes the pages without OpenGL in the
// window, which therefore keeps the surface it was created with. GUI thread only.
class LibraryViewLoader
{
public:
    using Factory = LibraryPane* (*)(LibraryHost* host, QWidget* parent);

    // The program's entry names the module file to load; tests give a factory. Without either
    // the library view is not available (the library page shows a notice).
    static void setModuleFile(const QString& path);
    static void setFactory(Factory factory);
    static bool isAvailable();

    // A new view, or null with `error` saying why (the module is cut short of what its headers
    // describe, could not be loaded, has no entry point or its entry point made no view, or the
    // OpenGL context could not be made).
    static LibraryPane* makeView(LibraryHost* host, QWidget* parent, QString* error);

    // The name of the function the module exports to make a view.
    static constexpr const char* ModuleEntry = "plenoraMakeLibraryView";
};
