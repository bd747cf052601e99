#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QStringList>

#include <cstdint>
#include <memory>

class Document;
class DocumentHost;
class KVRendererStylesheet;
class QByteArray;
class QSignalMapper;

namespace filesystem {
class FileHandle;
}

// Turns score files into document tabs and installs sound-bank packages. It reaches the window
// through OpenFileHost and the application through DocumentHost. GUI thread only.
class OpenFileFeature : public KillerFeature
{
    Q_OBJECT
public:
    // The resource id of a score that does not come from the online library: it never matches
    // an open library score, whose ids are not negative.
    static constexpr int LocalFileResourceId = -2;
    // Name of the sound-bank installer beside the program.
    static constexpr const char* InstallerName = "kvbank-installer";

    explicit OpenFileFeature(const FeatureServices& services);
    ~OpenFileFeature() override;

    // Opens an open file as a new document in a tab of its own and returns it, or null when
    // nothing was opened: resource id -1, a library score with that id already open (its tab is
    // made current), a load that failed (after the "Load Error" box) or a load already running
    // (callers wait while isBusy()).
    // Playback stops first. `multiVoice` marks a library score (origin 10, else 11). The caller
    // keeps the handle; the document belongs to its view.
    Document* loadDocument(filesystem::FileHandle* handle, const QString& displayName,
                           const KVRendererStylesheet* defaultStylesheet, bool multiVoice,
                           int resourceId);
    // Opens a score file of the disk in a tab named after the file, every voice in full colour
    // (the multi-voice edition flag on); null as loadDocument. Asked while another score loads
    // (loading runs events: a drop comes meanwhile), the file waits and opens after the files
    // asked before it, within the limit of open documents; the file being loaded or already
    // waiting is not asked again. Null then.
    Document* openScoreFile(const QString& path);
    // True while a document is being loaded.
    bool isLoading() const { return m_loading; }
    // True while a document is being loaded or files wait to be opened after it: whoever else
    // opens a document waits meanwhile, so that everything opens in the order it was asked.
    bool isBusy() const { return m_loading || !m_waitingFiles.isEmpty(); }
    // The files waiting for the running load, in the order they will open.
    QStringList waitingFiles() const { return m_waitingFiles; }

    // Opens each dropped score file in a tab of its own while the limit of open documents
    // allows; files of no score format are left out, and a score name that is no regular file
    // (a pipe, a device) is refused with the message the other ways of opening give.
    void openDroppedFiles(const QStringList& paths);
    // Remembers the path of the active document in the user settings ("ActiveDocFilePath").
    void setActiveDocFilePath(const QString& path);
    // True when the property register sets a limit ("/ui/widgets/tabbar/max_opened_files") and
    // the main window shows at least that many documents. False without a limit or a window.
    bool isMaxOpenedDocumentsReached() const;
    // The notices of the limit: for an open from a library link or page, and for a file.
    void tellLinkLimitReached() const;
    void tellFileLimitReached() const;

    // The open dialog's filters: all supported files first, then one entry per importer that
    // offers extensions, then sound banks.
    static QStringList fileDialogFilters();
    // True for a sound-bank package name (".kvbank", any letter case).
    static bool isSoundBankFile(const QString& path);
    // The notice for a path named from outside (a drop, a later instance) that names no regular
    // file: it is missing, or it is something else (a named pipe, a device, a folder).
    static QString notARegularFileText(const QString& path);
    // The stylesheet a newly opened score is shown with: the user's default style for the
    // older native format, and for the native container when `defaultStyleForNative` is set;
    // otherwise a native container's own stylesheet (its music font kept from `host`'s user data
    // folder too); otherwise `given`. Null when none applies.
    static std::unique_ptr<KVRendererStylesheet>
    chooseStylesheet(std::uint32_t formatCode, bool defaultStyleForNative,
                     const QString& defaultStylePath, const QByteArray& containerBytes,
                     const KVRendererStylesheet* given, const DocumentHost* host = nullptr);

public slots:
    // The open-file command: a file dialog over every score format and sound banks. A chosen
    // bank is installed, a chosen score opened.
    void openDocument();
    // Asks the user, then lets the installer put the banks into the per-user sound-bank folder;
    // the restart notice follows the installer's success.
    void installSoundBankFile(const QStringList& paths);
    // Commands this program does not offer: they do nothing.
    void newDocument();
    void openExample(const QString& name);
    void openTemplate();
    void openRecentFile();
    void updateRecentFilesMenuActions();
    void pushRecentFilesList();
    void rebuildRecentFilesList();

signals:
    // These banks were handed over for installation, before the user is asked.
    void soundBankInstallRequested(const QStringList& paths);
    // The installer ended; `succeeded` when it reported every bank installed.
    void soundBankInstallFinished(bool succeeded);

protected:
    void attachView(DocumentView* view) override;
    void setEnabled(bool on) override;

private:
    // `multiVoice` becomes the core's multi-voice edition flag (every voice in full colour);
    // `origin` is the document's (Document::LibraryScore or Document::OpenedFile).
    Document* load(filesystem::FileHandle* handle, const QString& displayName,
                   const KVRendererStylesheet* defaultStylesheet, bool multiVoice, int origin,
                   int resourceId, const QString& path);
    Document* openScoreFileNow(const QString& absolutePath);
    // Opens the next waiting file from the event loop.
    void openWaitingFilesLater();
    void openNextWaitingFile();
    void startInstaller(const QStringList& paths);

    QSignalMapper* m_exampleMapper;
    bool m_loading = false;
    // The file of the disk being loaded (empty for a library score) and the files waiting.
    QString m_loadingPath;
    QStringList m_waitingFiles;
    bool m_waitingFilesScheduled = false;
};
