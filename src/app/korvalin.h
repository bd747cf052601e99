#pragma once

#include "app/shortcutshandler.h"
#include "app/singleapplication.h"
#include "document/documenthost.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class AudioLayer;
class KVTranslator;

namespace filesystem {
class FileSystemUnion;
}

// The program's application object: the single-instance GUI application under whose names every
// user setting is stored. It owns the translators, the data folders and the shortcuts handler,
// keeps the user state that outlives a window (default template and style, recent files, the
// library link to open), watches every event for the main window, and writes that state back
// when it is destroyed. Every part of the program reaches the shell through instance(); documents
// reach it as their DocumentHost.
//
// Operations are spread over korvalin.cpp (settings, folders, translators, links, events) and
// korvalindocumenthost.cpp (the DocumentHost side, forwarded to the main window where it is one).
class Korvalin : public SingleApplication, public DocumentHost
{
    Q_OBJECT

public:
    static constexpr int MaxRecentFiles = 10;

    // `socketPath` names the single-instance socket; empty means the per-user default.
    Korvalin(int& argc, char** argv, const QString& socketPath = {});
    ~Korvalin() override;

    static Korvalin* instance();

    // Objects that live for the whole run. The main window and the file-system union are kept,
    // never deleted here; the audio layer is owned. Null until the start-up steps create them.
    QMainWindow* mainWindow() const { return m_mainWindow; }
    AudioLayer* audioLayer() const { return m_audioLayer; }
    filesystem::FileSystemUnion* fileSystem() const { return m_fileSystem; }
    ShortcutsHandler* shortcutsHandler() { return &m_shortcutsHandler; }

    // Makes `window` the main window: the target of the shortcuts handler, of the window-state
    // tracking in notify() and of the feature refresh on key presses (`refreshFeatures`, which
    // the main window gives as its immediate feature update).
    void setMainWindow(QMainWindow* window, std::function<void()> refreshFeatures = {});

    const QString& language() const { return m_language; }
    const QString& userTemplatesPath() const { return m_userTemplatesPath; }
    const QString& defaultStyle() const { return m_defaultStyle; }
    const QString& defaultTemplate() const { return m_defaultTemplate; }
    const QStringList& recentFiles() const { return m_recentFiles; }
    const QStringList& builtinStyles() const { return m_builtinStyles; }
    const QString& linkToOpen() const { return m_linkToOpen; }

    // The per-user data folder.
    static QString userDataPath();
    // Folder of the core library's log files, in native separators.
    QString logsPath() const;
    // Folder of temporary document files, below the private temporary root. Empty when no
    // private folder can be had: callers must then not touch any file.
    QString tempPath() const;
    QString userStylesPath() const;
    QString userPresetsPath() const;

    // Installs the translators of `lang`: the program's catalogue from "Data/Translations"
    // beside the executable and Qt's own catalogue. "C" removes every translator. False, with
    // the installed translators kept, when the program has no catalogue for `lang`.
    bool loadTranslators(const QString& lang);

    void setDefaultStyle(const QString& path);
    // Moves or adds `path` to the front; at most MaxRecentFiles entries are kept.
    void pushRecentFile(const QString& path);
    void saveRecentFiles();
    // Keeps `arg` as the library link to open when it is one.
    void setLinkToOpen(const QString& arg);

    // True when `text` begins with the library-link prefix, letter case ignored.
    static bool isLibraryLink(const QString& text);
    // The score id of a well-formed library link, empty otherwise.
    static QString scoreIdFromLink(const QString& link);

    // Start-up step: the built-in style names.
    bool initStyles();
    // Start-up step: default template, default style and recent files from the user settings.
    bool loadUserSettings();
    // True when no main-window position was ever stored.
    bool isFirstRun() const;

    // Opens the score of a library link through the link opener; a malformed link is reported
    // to the user. False when the link was not handed on.
    bool openLink(const QString& link);
    // Who opens a library score by its id; the online-library feature sets itself here.
    void setLinkOpener(std::function<bool(const QString& scoreId)> opener)
    {
        m_linkOpener = std::move(opener);
    }

    bool notify(QObject* receiver, QEvent* event) override;

    // DocumentHost.
    QWidget* dialogParent() const override;
    QString temporaryFolder() const override { return tempPath(); }
    QString defaultStylePath() const override { return m_defaultStyle; }
    QString userDataFolder() const override { return userDataPath(); }
    AudioLayer* audioOutput() const override { return m_audioLayer; }
    QString openSaveDirectory() const override;
    void setOpenSaveDirectory(const QString& directory) override;
    // The main window takes the playing context and refreshes its features.
    void playbackModeEntered(Document& document) override;
    // The main window takes the document context back, reattaches its features, gives the active
    // view's renderer the focus and moves the tracks panel's bar overview to the cursor's bar.
    void playbackModeLeft(Document& document) override;

public slots:
    // Shows one critical box per run; later calls do nothing.
    void alertErrorMessage(const QString& title, const QString& text);
    void onMessageFromNewInstance(const QString& message);

signals:
    void recentFilePushed();
    void windowShowNormalTriggered();
    void windowShowMinimizedTriggered();

private:
    void watchWindowEvent(QEvent* event);
    bool templateExists(const QString& name) const;

    std::unique_ptr<KVTranslator> m_appTranslator;
    std::unique_ptr<KVTranslator> m_qtTranslator;
    filesystem::FileSystemUnion* m_fileSystem = nullptr;
    QString m_defaultTemplate;
    QString m_templatesPath;
    QString m_userTemplatesPath;
    QString m_defaultStyle;
    QStringList m_recentFiles;
    QString m_linkToOpen;
    QPointer<QMainWindow> m_mainWindow;
    std::function<void()> m_refreshFeatures;
    std::function<bool(const QString&)> m_linkOpener;
    ShortcutsHandler m_shortcutsHandler;
    // Created by the audio start-up step; deleted first thing after the translators.
    AudioLayer* m_audioLayer = nullptr;
    QStringList m_builtinStyles;
    QString m_language;
    bool m_userSettingsLoaded = false;
    bool m_errorAlerted = false;
};
