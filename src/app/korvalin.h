#pragma once

#include "app/shortcutshandler.h"
#include "app/singleapplication.h"
#include "document/documenthost.h"
#include "featurekit/applicationhost.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class AudioLayer;
class AudioLayerPrivateInterface;
class KVTranslator;
class MessagePresenter;
class OpenFileFeature;

namespace filesystem {
class FileSystemUnion;
}

// The program's application object: the single-instance GUI application under whose names every
// user setting is stored. It owns the translators, the data folders and the shortcuts handler,
// keeps the user state that outlives a window (default template and style, recent files, the
// library link to open), watches every event for the main window, and writes that state back
// when it is destroyed. The real main makes it and hands it on: the main window gets it at
// construction, documents reach it as their DocumentHost, features through the window's
// FeatureServices; instance() is left for the shell's global accessors (globalaccessors.h).
//
// Operations are spread over korvalin.cpp (settings, folders, translators, links, events) and
// korvalindocumenthost.cpp (the DocumentHost side, forwarded to the main window where it is one).
class Korvalin : public SingleApplication, public DocumentHost, public ApplicationHost
{
    Q_OBJECT

public:
    static constexpr int MaxRecentFiles = 10;
    // A malformed library link is echoed in its message cut to this many characters.
    static constexpr int MaxEchoedLinkLength = 100;

    // `messages` (not owned, outliving the application object) shows every message box and file
    // dialog of the program; `socketPath` names the single-instance socket, empty meaning the
    // per-user default.
    Korvalin(int& argc, char** argv, MessagePresenter& messages, const QString& socketPath = {});
    ~Korvalin() override;

    static Korvalin* instance();

    // Objects that live for the whole run, null until the start-up steps create them. The window
    // made by initUserInterface, the audio layer and the file-system union are owned and deleted
    // when the application object goes, in that order. The window is null while it is being
    // destroyed: it is no longer a QMainWindow then.
    QMainWindow* mainWindow() const { return qobject_cast<QMainWindow*>(m_mainWindow.data()); }
    AudioLayer* audioLayer() const { return m_audioLayer; }
    filesystem::FileSystemUnion* fileSystem() const { return m_fileSystem.get(); }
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
    const QString& fileToOpen() const { return m_fileToOpen; }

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
    // Keeps `arg` as the library link to open when it is one, or an absolute path as a local file
    // to open after start-up (file managers start us with the file's path, see
    // registerFileTypes()).
    void setLinkToOpen(const QString& arg);
    // Opens a local score, or installs a sound-bank package, named on the command line or by a
    // later instance: at once when nothing else is being opened or waits, otherwise in its turn.
    // Only absolute paths of regular files are taken; anything else gets a message. False when
    // no document was opened now.
    bool openLocalFile(const QString& path);
    // What waits to be opened (handed over, dropped, chosen or fetched), in order.
    QStringList pendingOpenRequests() const;

    // True when `text` begins with the library-link prefix, letter case ignored.
    static bool isLibraryLink(const QString& text);
    // The score id of a well-formed library link, empty otherwise.
    static QString scoreIdFromLink(const QString& link);

    // The start-up sequence: splash, the timed initialisation steps (one "Korvalin: Time for"
    // debug line after each), the main window, the kept library link and the messages of later
    // instances. True when the event loop may run. Defined in korvalinstartup.cpp with its steps.
    // When the main window is closed while the start runs events, the rest of the start is left
    // out and the event loop ends at once.
    bool start();
    // The run's event loop; its result is the program's exit code. When the main window was
    // closed before it began, it returns 0 without running.
    int runEventLoop();
    // Start-up step: the property register on the common and per-user data folders, with the
    // program's default properties. Problems are written to standard error; true in every case.
    bool initRegister();
    // Start-up step: the file-system union and its five mounts; creates the user's templates,
    // styles and presets folders. Problems are written to standard error; true in every case.
    bool initFileSystem();
    // Start-up step: hands the file-system union to the sound engine.
    bool initSoundEngine();
    // Start-up step: the score core library with its sound-bank folder and log files, then the
    // working-folder line and one line per package of the program's "updater" folder in the
    // command-stack log. Throws kv::LogCrashException, after its log lines, when the previous
    // run crashed.
    bool initCore();
    // Start-up step: creates the audio output (which may start the jingle).
    bool initAudioLayer();
    // The same on a given back end (a test's device).
    bool initAudioLayer(std::unique_ptr<AudioLayerPrivateInterface> backend);
    // Start-up step: the main window with its features, shown with the online-library page.
    bool initUserInterface();
    // Start-up step: the built-in style names.
    bool initStyles();
    // Start-up step: default template, default style and recent files from the user settings.
    bool loadUserSettings();
    // True when no main-window position was ever stored.
    bool isFirstRun() const;
    // Start-up step after the window shows: when an earlier or this run's check found updates and
    // an updater is configured (not on the first run), offers to update; true when the user
    // accepted and the updater was asked to start, which ends the start.
    bool offerUpdate();

    // The library-link scheme handler (korvalinlinks.cpp). Registered when the user's
    // applications folder holds this program's desktop entry for "plenora:" links with a
    // command; the entry's program is not compared with this one.
    bool isWeblinkProtocolRegistered() const;
    // Writes the desktop entry and makes it the user's default handler of "plenora:" links with
    // xdg-mime (user level only). False when either fails; with InBackground, xdg-mime is
    // started and not waited for (its failure is only reported on standard error).
    enum class ToolRun
    {
        AndWait,
        InBackground
    };
    bool registerWeblinkProtocol(ToolRun run = ToolRun::AndWait);
    // Without `ask`: registers the handler silently when it is missing. With `ask`: asks the
    // user, registers on Yes and reports the outcome.
    void associateWeblinks(bool ask);
    // The desktop entry's "Exec" value starting `program` with one argument, the field code
    // (%u: the link, %f: a file).
    static QString desktopExecLine(const QString& program,
                                   const QString& fieldCode = QStringLiteral("%u"));
    // The score file types (kvx, kv3, kv4, kv5, kvt, kvbank): asks whether to give them to this
    // program when `ask` is set, or when one of them is not this user's default and the user
    // did not refuse before ("AskForAssociation" = "No"). On Yes declares them in the user's
    // MIME database, writes this program's desktop entry for them and makes it their default
    // with xdg-mime; the outcome is stored as "AskForAssociation" ("Yes" or "No").
    void restoreFileAssociations(bool ask);
    // The writing part of restoreFileAssociations: false when a file or a tool fails.
    bool registerFileTypes();

    // Opens the score of a library link (korvalinlinks.cpp): shows the main window's library
    // page and hands it the score id. Refused with a box while the most documents allowed are
    // open, or when the link is malformed. False when the link was not handed on.
    bool openLink(const QString& link);

    bool notify(QObject* receiver, QEvent* event) override;

    // DocumentHost.
    QWidget* dialogParent() const override;
    // The presenter the application object was made with.
    MessagePresenter& messages() const override { return m_messages; }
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
    bool isMainWindowFullScreen() const override;
    // The preferences feature's smooth-cursor preference; true without that feature.
    bool smoothPlayingCursor() const override;
    bool forceMultiTrackOnHorizontalView() const override;
    // The window's status bar feature, or null.
    PlaybackStatusDisplay* playbackStatusDisplay() const override;
    // Moves the window's tracks panel to the bar.
    void showPlayingBar(int bar) override;

    // ApplicationHost.
    QString languageCode() const override { return m_language; }
    QString logsFolder() const override { return logsPath(); }

public slots:
    // Shows one critical box per run; later calls do nothing.
    void alertErrorMessage(const QString& title, const QString& text);
    // A library link or an absolute file path of a later instance: opened after everything asked
    // before it, at once when nothing else is being opened or waits. Other texts are not acted
    // on. False when it was not taken: no window will open it (it is closing, or has no
    // open-file feature), or the text asks for nothing.
    bool onMessageFromNewInstance(const QString& message);

signals:
    void recentFilePushed();
    void windowShowNormalTriggered();
    void windowShowMinimizedTriggered();

private:
    void watchWindowEvent(QEvent* event);
    // What a later instance or the command line hands over: a library link or an absolute path.
    static bool isOpenRequest(const QString& text);
    // The main window's open-file feature, through which everything is opened; null without one.
    OpenFileFeature* openFileFeature() const;
    // Adds a handed-over link or file to the window's line of what is asked to open; it is opened
    // at once when `now` is set and nothing comes before it, otherwise from the event loop. False,
    // with nothing added, when no window will open it (none, or one that is closing).
    bool askToOpen(const QString& request, bool now);
    // Opens one handed-over link or file in its turn (korvalinlinks.cpp).
    void openRequest(const QString& request);
    bool templateExists(const QString& name) const;

    MessagePresenter& m_messages;
    std::unique_ptr<KVTranslator> m_appTranslator;
    std::unique_ptr<KVTranslator> m_qtTranslator;
    void writeCommandStackLine(const QString& line);
    void shutDownEngines();

    std::unique_ptr<filesystem::FileSystemUnion> m_fileSystem;
    std::unique_ptr<QMainWindow> m_ownedWindow;
    QString m_defaultTemplate;
    QString m_templatesPath;
    QString m_userTemplatesPath;
    QString m_defaultStyle;
    QStringList m_recentFiles;
    QString m_linkToOpen;
    QString m_fileToOpen;
    // Held as a QObject: reading a QPointer<QMainWindow> casts down to a type the window no longer
    // has once its own destructor has run.
    QPointer<QObject> m_mainWindow;
    std::function<void()> m_refreshFeatures;
    ShortcutsHandler m_shortcutsHandler;
    // Created by the audio start-up step; deleted first thing after the translators.
    AudioLayer* m_audioLayer = nullptr;
    QStringList m_builtinStyles;
    QString m_language;
    bool m_userSettingsLoaded = false;
    bool m_errorAlerted = false;
    // Set once the close of the window made by initUserInterface is accepted.
    bool m_mainWindowClosed = false;
};
