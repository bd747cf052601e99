#pragma once

class ApplicationHost;
class DisplayHost;
class DocumentHost;
class FeatureHost;
class MessagePresenter;
class OpenFileHost;

// What a feature is handed when it is made: the main window's parts it serves and the program
// around it. The application fills it once, where it builds the main window, and the feature
// registry hands the same one to every feature it makes. Tests hand in fakes; a pointer left
// null means the feature goes without that service (no window, no document services, ...).
// The display and open-file parts are interfaces of the features layer, named here only.
struct FeatureServices
{
    // The window side of the feature framework: parent, active view, broadcasts.
    FeatureHost* host = nullptr;
    // Temporary and user folders, the default style, the audio output, dialogs' parent.
    DocumentHost* documents = nullptr;
    // The bar under the score, the window's features, shortcuts, full screen, tracks panel.
    DisplayHost* display = nullptr;
    // The window's document tabs, the waiting widget and the transport, for opening scores.
    OpenFileHost* openFile = nullptr;
    // The interface language and the log folder of the running program.
    ApplicationHost* application = nullptr;
    // Where the feature's message boxes and file dialogs go; null: nowhere (each box takes its
    // escape choice, each dialog is cancelled).
    MessagePresenter* messages = nullptr;
};
