#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include "features/openrequestqueue.h"

#include <QStringList>

#include <cstdint>
#include <functional>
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
    // made current), a load that failed (after the "Load Error" box), a load already running or
    // a window that closes. Playback stops first. `multiVoice` marks a library score (origin 10,
    // else 11). The caller keeps the handle; the document belongs to its view. Whoever opens a
    // document on request goes through openRequests() instead, so that one load follows the
    // other in the order asked.
    Document* loadDocument(filesystem::FileHandle* handle, const QString& displayName,
                           const KVRendererStylesheet* defaultStylesheet, bool multiVoice,
                           int resourceId);

    // The one line of everything asked to open: the files dropped or chosen here, what the
    // command line and later instances hand over, the scores fetched from the library.
    OpenRequestQueue& openRequests() const { return *m_requests; }
    // Asks to open a file of the disk (see openFileNow): at once when nothing is being opened
    // and nothing waits, and the document is returned; otherwise after everything asked before
    // it, and null is returned. The file being loaded or already waiting is not asked again.
    Document* openScoreFile(const QString& path);
    // Opens a file of the disk now, in a tab named after the file, every voice in full colour
    // (the multi-voice edition flag on); a sound bank is offered for installation instead. A
    // name that cannot be opened is refused with the reason unopenableReason() gives (through
    // refuseUnopenable), and a new document past the limit of open documents with the limit's
    // notice. The turn of a file in openRequests(); null as loadDocument.
    Document* openFileNow(const QString& path);
    // Asks to open a score fetched from the online library (`file`, under `displayName`), after
    // everything asked before it; `opened` is told the document, or null, once it had its turn
    // (at once when nothing else waits). Nothing is told when the window closes first.
    void openLibraryScore(const QByteArray& file, const QString& displayName, int resourceId,
                          std::function<void(Document*)> opened);
    // The window closes: nothing is opened any more. The waiting requests are dropped, and a
    // load that is running ends without a tab.
    void stopOpening();
    // True once stopOpening() was called: nothing asked now would be opened.
    bool isStopped() const { return m_stopped; }
    // True while a document is being loaded.
    bool isLoading() const { return m_loading; }

    // Asks to open each dropped score file in a tab of its own, in the order given, after
    // everything asked before; files of no score format are left out.
    void openDroppedFiles(const QStringList& paths);
    // Remembers the path of the active document in the user settings ("ActiveDocFilePath").
    void setActiveDocFilePath(const QString& path);
    // True when the property register sets a limit ("/ui/widgets/tabbar/max_opened_files") and
    // the main window shows at least that many documents. False without a limit or a window.
    bool isMaxOpenedDocumentsReached() const;
    // The notices of the limit: for an open from the library page, and for the open command.
    void tellLinkLimitReached() const;
    void tellFileLimitReached() const;
    // What was asked to open is refused, for the limit of open documents is reached. One notice
    // says so, and counts the refusals while it stays open: a flood of requests past the limit
    // gets one notice, not one box each.
    enum class Refused
    {
        Link,
        File
    };
    void refuseAtLimit(Refused what);
    // What was asked to open cannot be, for `reason` (see unopenableReason). One notice gives
    // the reasons, and takes those of further refusals while it stays open: a flood of names
    // that cannot be opened gets one box, listing the first few and counting the rest.
    void refuseUnopenable(const QString& reason);
    // The reasons one such notice lists; further ones are only counted.
    static constexpr int MaxListedUnopenable = 10;

    // The open dialog's filters: all supported files first, then one entry per importer that
    // offers extensions, then sound banks.
    static QStringList fileDialogFilters();
    // True for a sound-bank package name (".kvbank", any letter case).
    static bool isSoundBankFile(const QString& path);
    // Why the file at `path` cannot be opened, in the words every way of opening gives: it is
    // missing, or it is something else than a regular file (a named pipe, a device, a folder).
    // Empty for a regular file.
    static QString unopenableReason(const QString& path);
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
    // Adds a file to openRequests() unless it is being loaded or waits already.
    void enqueueFile(const QString& absolutePath);
    void startInstaller(const QStringList& paths);

    QSignalMapper* m_exampleMapper;
    OpenRequestQueue* m_requests;
    bool m_loading = false;
    bool m_stopped = false;
    // The file of the disk being loaded (empty for a library score).
    QString m_loadingPath;
    // The refusals the open notice of the limit counts, and the sentence it began with.
    int m_refusedAtLimit = 0;
    QString m_limitSentence;
    // The reasons the open notice of names that cannot be opened lists, and the ones past them.
    QStringList m_unopenable;
    int m_unopenableUnlisted = 0;
};
