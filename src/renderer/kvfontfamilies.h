#pragma once

#include <QString>

// Makes the renderer's text families resolve the same way on every machine. The styles name
// Windows families ("Times New Roman", "Arial", ...); left to the system's font configuration
// their match depends on which font packages are installed. The renderer asks for the
// metric-compatible Liberation families that the program installs instead, and registers the
// text font it ships.
class KVFontFamilies
{
public:
    // The family to ask the font database for in place of family (letter case ignored);
    // family itself when it is not one of the mapped names.
    static QString resolve(const QString& family);

    // Once per process: adds the shipped jazz font to the application's fonts and installs Qt
    // substitutions for the mapped families, so that other code asking for them by name gets
    // the same fonts. Returns false when the jazz font could not be added (a warning line is
    // written to the standard error stream). Needs a QGuiApplication; GUI thread only.
    static bool registerShippedFonts();
};
