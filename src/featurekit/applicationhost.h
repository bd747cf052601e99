#pragma once

#include <QString>

// What the online pages and dialogs need of the running application. The application object
// implements it and hands itself to the main window, which passes it on; without one (tools,
// tests) there is no language and no log folder. GUI thread only.
class ApplicationHost
{
public:
    virtual ~ApplicationHost();

    // The language code of the user interface ("fr_FR"), empty when none was chosen.
    virtual QString languageCode() const = 0;
    // Folder of the core library's log files, in native separators.
    virtual QString logsFolder() const = 0;
};
