/*
 * Opens scores from disk or from memory, one at a time, and hands sound banks to a separate
 * installer process. A path goes to openFileNow() at once, or waits in m_requests while another
 * load runs; openFileNow() sorts out what cannot be opened and gives the bytes to load(), which
 * library scores reach too. load() creates the document, picks its stylesheet and passes it to a
 * tab. Since loading runs events, m_loading keeps a second load out and m_stopped drops the one
 * under way when the window closes.
 */
#include "features/openfilefeature.h"

#include "audio/audiolayer.h"
#include "document/document.h"
#include "document/documenthost.h"
#include "document/documentview.h"
#include "features/openfilehost.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/memorystream.h"
#include "kv/core.h"
#include "kv/importer.h"
#include "kv/score.h"
#include "kv/scoreproperty.h"
#include "os/preferencesettings.h"
#include "os/regularfile.h"
#include "os/usersettings.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "utils/properties/register.h"
#include "widgets/messagepresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalMapper>
#include <QStandardPaths>
#include <QTextStream>
#include <QWidget>

namespace {

// Score files above this size are refused unread.
constexpr qint64 MaxScoreFileBytes = qint64(256) << 20;
// The installer's report shown to the user is cut here.
constexpr int MaxInstallerReport = 2000;

void writeCommandStackLine(const QString& line)
{
    // The core is asked for only when it exists already, so a line logged without one is dropped.
    QFile* log = kv::Core::instanceExists() ? kv::Core::instance().logCommandStackFile() : nullptr;
    if (!log)
        return;
    QTextStream stream(log);
    stream << line << Qt::endl;
}

QWidget* dialogParent(const DocumentHost* host)
{
    return host ? host->dialogParent() : nullptr;
}

// After a file dialog or a drop the window may not have the keyboard: it takes it back, and
// with it the opened score's view, which has the focus inside the window.
void takeKeyboard(const DocumentHost* host)
{
    if (QWidget* window = dialogParent(host); window && window->isVisible())
        window->activateWindow();
}

// The patterns of every importer's extensions ("*.kvx"), in importer order.
QStringList importerPatterns(int index)
{
    QStringList patterns;
    // A missing importer and one without visible extensions both give an empty list, which callers
    // can skip or append without a special case.
    const kv::Importer* importer = kv::Core::instance().importer(index);
    if (!importer)
        return patterns;
    for (const std::string& extension : importer->visibleExtensions())
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    return patterns;
}

QStringList scorePatterns()
{
    // The sound-bank extension is not added here, unlike in fileDialogFilters(), so a dropped bank
    // does not count as a score unless an importer lists its extension.
    QStringList patterns;
    const int count = kv::Core::instance().importersCount();
    for (int i = 0; i < count; ++i)
        patterns << importerPatterns(i);
    return patterns;
}

} // namespace

// The queue gets a function instead of a value, so that it reads m_loading as it is at the moment
// of asking.
OpenFileFeature::OpenFileFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | LibraryShown, true),
      m_exampleMapper(new QSignalMapper(this)),
      m_requests(new OpenRequestQueue([this] { return m_loading; }, this))
{
    connect(m_exampleMapper, &QSignalMapper::mappedString, this, &OpenFileFeature::openExample);
}

OpenFileFeature::~OpenFileFeature() = default;

// ---- Loading -----------------------------------------------------------------------------------

Document* OpenFileFeature::loadDocument(filesystem::FileHandle* handle, const QString& displayName,
                                        const KVRendererStylesheet* defaultStylesheet,
                                        bool multiVoice, int resourceId)
{
    // Here multiVoice also decides the origin: true makes a library score, false an opened file.
    // openFileNow() needs both multiple voices and the opened-file origin, and so calls load()
    // itself. The empty path means that the document gets no file name of its own.
    return load(handle, displayName, defaultStylesheet, multiVoice,
                multiVoice ? Document::LibraryScore : Document::OpenedFile, resourceId, QString());
}

Document* OpenFileFeature::openScoreFile(const QString& path)
{
    // Made absolute because enqueueFile() compares paths as text, and because a waiting request
    // must not depend on the current folder.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Opened at once only when nothing runs or waits; otherwise the file would overtake earlier
    // requests. A null result therefore does not always mean failure: the file may just have been
    // queued.
    if (m_requests->isIdle() && !m_loading)
        return openFileNow(absolute);
    enqueueFile(absolute);
    m_requests->openPending();
    return nullptr;
}

void OpenFileFeature::enqueueFile(const QString& absolutePath)
{
    // A file that is being loaded or already waits is not queued again, so dropping the same score
    // twice opens it once.
    if (m_stopped || absolutePath == m_loadingPath || m_requests->pending().contains(absolutePath))
        return;
    m_requests->enqueue({absolutePath, [this, absolutePath] {
                             if (openFileNow(absolutePath))
                                 takeKeyboard(services().documents);
                         }});
}

void OpenFileFeature::openLibraryScore(const QByteArray& file, const QString& displayName,
                                       int resourceId, std::function<void(Document*)> opened)
{
    if (m_stopped)
        return;
    // The bytes are captured by value, because the request may run long after the caller's array
    // is gone. The stream is made inside for the same reason. The callback also runs after a
    // failed load, with null.
    auto open = [this, file, displayName, resourceId, opened = std::move(opened)] {
        filesystem::MemoryStream stream(file, false);
        Document* document = loadDocument(&stream, displayName, nullptr, true, resourceId);
        if (opened)
            opened(document);
    };
    if (m_requests->isIdle() && !m_loading) {
        open();
        return;
    }
    m_requests->enqueue({displayName, std::move(open)});
    m_requests->openPending();
}

void OpenFileFeature::stopOpening()
{
    // Nothing in this code clears the flag again. Clearing the queue drops only the waiting
    // requests; a load already under way looks at the flag once its document has been read, and
    // then gives up.
    m_stopped = true;
    m_requests->clear();
}

QString OpenFileFeature::unopenableReason(const QString& path)
{
    // An empty result means that the path can be opened. A folder exists but is not a regular
    // file, so it gets the second message, not the first.
    if (isRegularFile(path))
        return {};
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path))
        return QCoreApplication::translate("QMessageBox", "The file %1 cannot be found.")
            .arg(shown);
    return QCoreApplication::translate("QMessageBox",
                                       "%1 is not a regular file: it cannot be opened.")
        .arg(shown);
}

Document* OpenFileFeature::openFileNow(const QString& path)
{
    // Checked again here because a request may have been queued before stopOpening().
    if (m_stopped)
        return nullptr;
    // Returns null so that a refusal and the return from this method fit in one statement.
    const auto refuse = [this](const QString& reason) {
        refuseUnopenable(reason);
        return nullptr;
    };
    if (const QString reason = unopenableReason(path); !reason.isEmpty())
        return refuse(reason);
    // Comes before the limit check because a bank needs no tab. The null result only tells that no
    // document was opened.
    if (isSoundBankFile(path)) {
        installSoundBankFile({path});
        return nullptr;
    }
    if (isMaxOpenedDocumentsReached()) {
        refuseAtLimit(Refused::File);
        return nullptr;
    }
    // Read whole, and only as a regular file: the name may have been given to a pipe or a device
    // since it was looked at. A file far too large for a score is refused unread.
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxScoreFileBytes);
    // The path passed the first check, so it is examined again: the file may have vanished or
    // changed its kind in between.
    if (!bytes) {
        if (const QString reason = unopenableReason(path); !reason.isEmpty())
            return refuse(reason);
        // The limit is 256 << 20 = 268435456 bytes, and shifting it back by 20 gives the 256 shown
        // in the message. This check lets a file of exactly that size pass.
        if (QFileInfo(path).size() > MaxScoreFileBytes)
            return refuse(
                QCoreApplication::translate(
                    "QMessageBox", "%1 is too large to be a score: it holds more than %2 MB.")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(MaxScoreFileBytes >> 20));
    }
    // A file that could not be read for another reason goes on as empty bytes, and the document's
    // own loading decides what becomes of it.
    filesystem::MemoryStream stream(bytes.value_or(QByteArray()), false);
    // A file of the disk shows every voice in full colour, as a reader expects of a score.
    return load(&stream, QFileInfo(path).fileName(), nullptr, true, Document::OpenedFile,
                LocalFileResourceId, path);
}

// The common end of every way to open a score. It returns null when the load is refused or fails,
// and also when the score already has a tab, which is then brought to the front. Until the tab has
// taken the document over, this method owns it.
Document* OpenFileFeature::load(filesystem::FileHandle* handle, const QString& displayName,
                                const KVRendererStylesheet* defaultStylesheet, bool multiVoice,
                                int origin, int resourceId, const QString& path)
{
    if (resourceId == -1)
        return nullptr;
    OpenFileHost* host = services().openFile;
    // The waiting loop below runs events: a second load meanwhile is refused (the requests wait
    // in openRequests() until this one ends).
    if (!host || m_loading || m_stopped)
        return nullptr;
    // Playback stops before the search for an open tab, so it also ends when that tab is merely
    // activated.
    if (context() == Playing)
        host->stopPlayback();
    // Only library scores are compared, by their resource id; a document without a valid
    // ResourceId property never matches. A file from disk is not looked up here by its path.
    for (int i = 0; i < host->documentViewCount(); ++i) {
        const DocumentView* view = host->documentView(i);
        const Document* open = view ? view->document() : nullptr;
        const QVariant id = open ? open->property("ResourceId") : QVariant();
        if (open && open->isLibraryScore() && id.isValid() && id.toInt() == resourceId) {
            host->activateDocumentView(i);
            return nullptr;
        }
    }

    m_loading = true;
    m_loadingPath = path;
    // Runs on every return below, failures included, so the queue cannot stay blocked. The flag is
    // cleared before the queue is woken, as the queue reads it. The guard is declared before the
    // document, so a document that is still owned here is destroyed while m_loading is set.
    const auto done = qScopeGuard([this] {
        m_loading = false;
        m_loadingPath.clear();
        m_requests->openPendingLater();
    });
    auto document = std::make_unique<Document>(services().documents);
    document->setOrigin(Document::LibraryScore);
    host->showWaitingWidget(tr("Loading %1").arg(displayName));
    document->setState(Document::Loading);
    document->setOrigin(origin);
    const bool loaded =
        document->load(handle, path.isEmpty() ? displayName : QFileInfo(path).fileName());
    // The window may have been closed while the score loaded: it gets no tab then.
    if (!loaded || m_stopped) {
        document.reset();
        host->hideWaitingWidget();
        return nullptr;
    }
    // A setting of the whole core, not of this document. It is changed only after a successful
    // load, so a file that fails leaves it as it was.
    kv::Core::setMultiVoiceEdition(multiVoice);

    const DocumentHost* app = services().documents;
    // May be null, for instance when a format other than the native ones comes without a default
    // stylesheet; addDocumentView() then receives a null pointer.
    const std::unique_ptr<KVRendererStylesheet> stylesheet = chooseStylesheet(
        document->formatCode(),
        boolSetting(QSettings(), preferencesettings::DefaultStyleWhenOpenKvx, false),
        app ? app->defaultStylePath() : QString(), document->rawBytes(), defaultStylesheet, app);

    if (const kv::Score* score = document->score())
        document->setOriginalPath(
            QString::fromStdString(score->property(kv::ScoreProperty::Title)));
    // A file of the disk is named after its path: its tab shows the file name.
    if (!path.isEmpty())
        document->setFullFileName(path);
    // Comes after the calls that set title and name, so that the document starts unmodified
    // whatever they did to the mark.
    document->setModified(false);
    Document* opened = document.get();
    // Turns null if the document is destroyed inside addDocumentView(), which the raw pointer
    // could not tell.
    const QPointer<Document> kept(opened);
    if (!host->addDocumentView(opened, stylesheet.get())) {
        // Closed with its tab while the tab was being opened (the window closed meanwhile), the
        // document is gone already; otherwise it is still ours.
        if (!kept)
            (void)document.release();
        host->hideWaitingWidget();
        return nullptr;
    }
    document.release(); // its view owns it now
    opened->setState(Document::Loaded);
    host->hideWaitingWidget();
    // The score is identified by its address in memory, written as a decimal number, not by its
    // name.
    writeCommandStackLine(QStringLiteral("OPENED DOCUMENT : %1")
                              .arg(qint64(reinterpret_cast<qintptr>(opened->score()))));
    if (AudioLayer* audio = app ? app->audioOutput() : nullptr)
        audio->stop(true);
    // Told over the score's own tab, now that it is there.
    opened->showLoadWarnings();
    return opened;
}

// Tries the sources in order and takes the first that gives a stylesheet: the user's default
// style, the style inside the file, a copy of the given one. A "kv5" file always asks for the
// default style, a native file only when the setting is on. A native file whose default style does
// not load still gets its own. Null when no source has one.
std::unique_ptr<KVRendererStylesheet>
OpenFileFeature::chooseStylesheet(std::uint32_t formatCode, bool defaultStyleForNative,
                                  const QString& defaultStylePath, const QByteArray& containerBytes,
                                  const KVRendererStylesheet* given, const DocumentHost* host)
{
    const bool native = formatCode == Document::NativeFormatCode;
    const bool legacyNative = formatCode == kv::Importer::formatCodeOf("kv5");
    std::unique_ptr<KVRendererStylesheet> chosen;
    if (legacyNative || (native && defaultStyleForNative))
        chosen = KVRendererStylesheet::load(defaultStylePath);
    // Only native files are opened as containers; a "kv5" file without default style goes straight
    // on to the given stylesheet.
    if (!chosen && native && !containerBytes.isEmpty()) {
        // A container that cannot be opened has no stylesheet of its own.
        try {
            filesystem::MemoryStream stream(containerBytes, false);
            filesystem::ContainerFileSystem container(&stream, true);
            chosen = DocumentView::loadStylesheet(&container, host);
        } catch (...) {
        }
    }
    // Copied because the caller keeps the given stylesheet, while the result belongs to whoever
    // receives it.
    if (!chosen && given)
        chosen = std::make_unique<KVRendererStylesheet>(*given);
    return chosen;
}

// ---- The open-file command and drops ----------------------------------------------------------

// The descriptions the core's importers give, in English, for the translators; a description
// missing here is shown as the importer gives it.
[[maybe_unused]] constexpr const char* ImporterDescriptions[] = {
    QT_TRANSLATE_NOOP("OpenFileFeature", "Native score files"),
    QT_TRANSLATE_NOOP("OpenFileFeature", "MusicXML files"),
    QT_TRANSLATE_NOOP("OpenFileFeature", "Compressed MusicXML files"),
};

QStringList OpenFileFeature::fileDialogFilters()
{
    QStringList filters;
    QStringList all;
    const int count = kv::Core::instance().importersCount();
    for (int i = 0; i < count; ++i) {
        const QStringList patterns = importerPatterns(i);
        if (patterns.isEmpty())
            continue;
        // The array is kept in a variable because tr() reads the characters through a bare
        // pointer. The English description serves as the key of the translation.
        const QByteArray description = kv::Core::instance().importerDescription(i).toUtf8();
        filters << QStringLiteral("%1 (%2)").arg(tr(description.constData()),
                                                 patterns.join(QLatin1Char(' ')));
        all << patterns;
    }
    // Added before the joined entry is built, so that "All supported files" shows sound banks too.
    all << QStringLiteral("*.%1").arg(QStringLiteral("kvbank"));
    filters.prepend(
        QStringLiteral("%1 (%2)").arg(tr("All supported files"), all.join(QLatin1Char(' '))));
    filters << QStringLiteral("%1 (*.%2)").arg(tr("Sound Bank files"), QStringLiteral("kvbank"));
    return filters;
}

bool OpenFileFeature::isSoundBankFile(const QString& path)
{
    // Only the end of the name counts, in either case: "Piano.KVBANK" is taken for a bank.
    return path.endsWith(QLatin1String(".kvbank"), Qt::CaseInsensitive);
}

void OpenFileFeature::openDocument()
{
    // Asked before the dialog, so that nobody chooses a file in vain. openFileNow() asks again,
    // because drops and queued requests do not come through here.
    if (isMaxOpenedDocumentsReached()) {
        tellFileLimitReached();
        return;
    }
    DocumentHost* app = services().documents;
    QString folder = app ? app->openSaveDirectory() : QString();
    // The remembered folder may have been deleted or never set; Documents then takes its place.
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Never the program's folder (the current one): the home folder when there is no Documents.
    if (!QFileInfo::exists(folder))
        folder = QDir::homePath();
    // The filters are joined with ";;", the separator Qt's file dialogs expect.
    const QString chosen = messages().openFileName({dialogParent(services().documents),
                                                    tr("Open File"),
                                                    folder,
                                                    fileDialogFilters().join(QStringLiteral(";;")),
                                                    nullptr,
                                                    {}});
    if (chosen.isEmpty())
        return;
    // Handled before the folder is stored, so choosing a bank does not change where the next
    // dialog starts.
    if (isSoundBankFile(chosen)) {
        installSoundBankFile({chosen});
        return;
    }
    // The folder is remembered even if the score then fails to open. canonicalPath() is empty when
    // the file no longer exists, and the next call falls back to Documents.
    if (app)
        app->setOpenSaveDirectory(QFileInfo(chosen).canonicalPath());
    // For a file that was queued the result is null here; its request takes the keyboard when it
    // opens.
    if (openScoreFile(chosen))
        takeKeyboard(services().documents);
}

void OpenFileFeature::openDroppedFiles(const QStringList& paths)
{
    const QStringList patterns = scorePatterns();
    QStringList scores;
    for (const QString& path : paths) {
        // QDir::match() ignores case, so "SONG.KVX" matches "*.kvx". Files that match no pattern
        // are left out without a message as long as at least one score remains.
        if (QDir::match(patterns, QFileInfo(path).fileName()))
            scores << path;
    }
    if (scores.isEmpty()) {
        if (!paths.isEmpty())
            messages().information(dialogParent(services().documents), tr("Open document"),
                                   tr("None of the dropped files is a score that Plenora "
                                      "Player can open."));
        return;
    }
    // All of them are asked before the first one opens, so that nothing asked meanwhile comes
    // between them.
    for (const QString& path : std::as_const(scores))
        enqueueFile(QFileInfo(path).absoluteFilePath());
    m_requests->openPending();
}

// ---- Sound banks -------------------------------------------------------------------------------

void OpenFileFeature::installSoundBankFile(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Sent before the user has agreed, so it announces only the request. After a No,
    // soundBankInstallFinished() does not follow.
    emit soundBankInstallRequested(paths);
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    const auto answer = messages().question(
        dialogParent(services().documents), tr("Korvalin Bank Installer"),
        tr("Install these sound banks for your user account?\n\n%1").arg(names.join('\n')),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Logged only after the user's consent, with one line for each bank.
    for (const QString& path : paths) {
        const QFileInfo info(path);
        writeCommandStackLine(QStringLiteral("INSTALL SOUNDBANK %1 (%2 bytes)")
                                  .arg(info.fileName())
                                  .arg(qint64(info.size())));
    }
    if (context() == Playing) {
        if (OpenFileHost* host = services().openFile)
            host->stopPlayback();
    }
    startInstaller(paths);
}

// Starts the installer and returns without waiting; the outcome arrives through
// soundBankInstallFinished(), sent once whether the start fails, the installer fails or the banks
// are installed.
void OpenFileFeature::startInstaller(const QStringList& paths)
{
    // The full path beside the running program is used, so the system's search path plays no part.
    const QString program =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(InstallerName);
    const DocumentHost* app = services().documents;
    const QString userFolder = app ? app->userDataFolder() : QString();
    // The text uses %2 before %1. Passing both values to one arg() call fills them in a single
    // pass, so a percent sign in the reason is not taken for a place marker.
    const auto failedToStart = [this, program](const QString& reason) {
        messages().information(
            nullptr, tr("Korvalin Bank Installer"),
            tr("Failed to start Korvalin Bank Installer.\n\n You have to start %2 manually. "
               "(error code: %1)")
                .arg(reason, program),
            QMessageBox::Ok);
    };
    if (userFolder.isEmpty()) {
        failedToStart(tr("no per-user data folder"));
        emit soundBankInstallFinished(false);
        return;
    }
    // The installer gets a plain argument list, never a command line for a shell; it installs
    // into the user's own sound-bank folder only.
    auto* installer = new QProcess(this);
    installer->setProgram(program);
    // The target folder comes last: two banks give four arguments, the option, both paths and the
    // folder.
    installer->setArguments(QStringList{QStringLiteral("--silent")} + paths +
                            QStringList{userFolder + QStringLiteral("/Soundbanks")});
    // Kept apart so that the report below holds the error output alone.
    installer->setProcessChannelMode(QProcess::SeparateChannels);
    connect(installer, &QProcess::errorOccurred, this,
            [this, installer, failedToStart](QProcess::ProcessError error) {
                // A crash is also reported here, but finished follows it, and the handler below
                // deals with it. After a failed start finished does not come, so this handler must
                // clean up and tell the result itself.
                if (error != QProcess::FailedToStart)
                    return;
                failedToStart(QString::number(int(error)));
                // Deleted later because the process is still sending the signal that runs this
                // code.
                installer->deleteLater();
                emit soundBankInstallFinished(false);
            });
    connect(installer, &QProcess::finished, this,
            [this, installer](int code, QProcess::ExitStatus status) {
                installer->deleteLater();
                // Both are needed: the exit code means nothing after a crash.
                const bool succeeded = status == QProcess::NormalExit && code == 0;
                if (succeeded) {
                    messages().information(
                        nullptr, tr("Information"),
                        tr("Korvalin needs to be restarted\nto be able to use newly installed "
                           "banks."),
                        QMessageBox::Ok);
                } else {
                    const QString report = QString::fromUtf8(installer->readAllStandardError())
                                               .trimmed()
                                               .left(MaxInstallerReport);
                    messages().warning(nullptr, tr("Korvalin Bank Installer"),
                                       tr("The sound banks were not installed.\n\n%1").arg(report),
                                       QMessageBox::Ok);
                }
                emit soundBankInstallFinished(succeeded);
            });
    // Started only after both connections, since a failed start may be reported before start()
    // returns. Opened for reading only, as nothing is sent to the installer.
    installer->start(QIODevice::ReadOnly);
}

// ---- Settings, limit and the commands not offered ----------------------------------------------

void OpenFileFeature::setActiveDocFilePath(const QString& path)
{
    QSettings().setValue(QStringLiteral("ActiveDocFilePath"), path);
}

bool OpenFileFeature::isMaxOpenedDocumentsReached() const
{
    // -1 stands for no limit, and it is set again after a failed read in case the call changed it.
    // With a limit of 5, the fifth open view makes this true and a sixth score is refused.
    int limit = -1;
    if (!utils::properties::_Register::getInstance().readInt("/ui/widgets/tabbar/max_opened_files",
                                                             limit))
        limit = -1;
    if (limit == -1)
        return false;
    const OpenFileHost* host = services().openFile;
    return host && host->documentViewCount() >= limit;
}

void OpenFileFeature::tellLinkLimitReached() const
{
    messages().warning(nullptr, tr("Open document"),
                       tr("The maximum number of opened files has been reached."), QMessageBox::Ok);
}

void OpenFileFeature::tellFileLimitReached() const
{
    // Used by the open-file command, which is refused as a whole; scores refused one after another
    // are gathered by refuseAtLimit().
    messages().warning(nullptr, tr("Open document"),
                       tr("The maximum number of opened documents is reached"), QMessageBox::Ok);
}

void OpenFileFeature::refuseAtLimit(Refused what)
{
    const QString key = QStringLiteral("open-document-limit");
    // A new count starts only when the notice is closed. While it is open, further refusals raise
    // the number under the same key, and the sentence stays that of the first one.
    if (!messages().isNoticeOpen(key)) {
        m_refusedAtLimit = 0;
        m_limitSentence = what == Refused::Link
                              ? tr("The maximum number of opened files has been reached.")
                              : tr("The maximum number of opened documents is reached");
    }
    ++m_refusedAtLimit;
    QString text = m_limitSentence;
    // A single refusal shows the sentence alone; a third one adds "3 scores were not opened."
    if (m_refusedAtLimit > 1)
        text += QStringLiteral("\n\n") + tr("%1 scores were not opened.").arg(m_refusedAtLimit);
    messages().notice(key, {MessagePresenter::Icon::Warning, dialogParent(services().documents),
                            tr("Open document"), text, QMessageBox::Ok, QMessageBox::NoButton});
}

void OpenFileFeature::refuseUnopenable(const QString& reason)
{
    const QString key = QStringLiteral("open-document-unopenable");
    // Works like refuseAtLimit(): the list grows while the notice is open and starts afresh once
    // it has been closed.
    if (!messages().isNoticeOpen(key)) {
        m_unopenable.clear();
        m_unopenableUnlisted = 0;
    }
    // Reasons beyond the limit are only counted, which keeps the notice at a bounded length. With
    // two files over the limit the text ends with "2 more files were not opened."
    if (m_unopenable.size() < MaxListedUnopenable)
        m_unopenable << reason;
    else
        ++m_unopenableUnlisted;
    QString text = m_unopenable.join(QLatin1Char('\n'));
    if (m_unopenableUnlisted > 0)
        text +=
            QStringLiteral("\n\n") + tr("%1 more files were not opened.").arg(m_unopenableUnlisted);
    messages().notice(key, {MessagePresenter::Icon::Warning, dialogParent(services().documents),
                            tr("Open document"), text, QMessageBox::Ok, QMessageBox::NoButton});
}

void OpenFileFeature::attachView(DocumentView* view)
{
    KillerFeature::attachView(view);
    // The stored path follows the attached view; a view without document leaves the last one in
    // place.
    if (view && view->document())
        setActiveDocFilePath(view->document()->fullFileName());
}

void OpenFileFeature::setEnabled(bool) {}

void OpenFileFeature::newDocument() {}

void OpenFileFeature::openExample(const QString&) {}

void OpenFileFeature::openTemplate() {}

void OpenFileFeature::openRecentFile() {}

void OpenFileFeature::updateRecentFilesMenuActions() {}

void OpenFileFeature::pushRecentFilesList() {}

void OpenFileFeature::rebuildRecentFilesList() {}
