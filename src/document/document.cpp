/*
 * Turns an open file, or nothing at all, into a score with a conductor built on it, and keeps the
 * two together with the views until they are closed. Loading reads the score on a worker thread,
 * passes it to the attached views, then subscribes to it and builds the conductor, so the views
 * and the conductor both rely on the format code and bytes or the score that the step before left
 * in the members. Closing goes the other way: subscriptions, audio output, conductor, score. Names
 * and folder feed the native flag, which is worked out again when they change through the setters
 * here.
 */
#include "document/document.h"
#include "os/tracelog.h"

#include "audio/audiolayer.h"
#include "document/documenthost.h"
#include "document/documentnaming.h"
#include "document/documentview.h"
#include "document/loaderrorreason.h"
#include "document/miscentry.h"
#include "document/viewcontainerentries.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "kv/core.h"
#include "kv/coreexception.h"
#include "kv/importer.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/trackviewgroup.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/kvpagetemplate.h"
#include "renderer/kvrenderer.h"
#include "utils/properties/register.h"
#include "utils/timer.h"
#include "widgets/messagepresenter.h"
#include "wyn/conductor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <thread>

namespace {

void writeInterval(const utils::Timer& timer)
{
    qCDebug(plenoraTrace, "%llu ms", static_cast<unsigned long long>(timer.interval()));
}

// Runs `work` on a worker thread of its own while the calling (GUI) thread keeps the waiting
// widget alive and serves events; what the work threw is thrown here, once it has ended. The
// end is handed over by the join, so everything the work wrote is seen here.
void runWhileWaiting(const std::function<void()>& work)
{
    // Plain memory shared with the worker: it is written before the release store of `finished`
    // and read after the join, so it needs no lock.
    std::exception_ptr thrown;
    std::atomic<bool> finished{false};
    // The lambda holds references to locals of this function, which is why the join below has to
    // come before the return.
    std::thread worker([&work, &thrown, &finished] {
        try {
            work();
        } catch (...) {
            // An exception that left the thread function would end the whole program through
            // std::terminate, so it is stored and carried across instead.
            thrown = std::current_exception();
        }
        finished.store(true, std::memory_order_release);
    });
    // There is no wait in this loop: the pace is set by updateWaitingWidget(), which runs at least
    // once per pass until the flag is seen.
    while (!finished.load(std::memory_order_acquire))
        kv::Core::updateWaitingWidget();
    worker.join();
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace

// Makes sure the debug switch exists in the user's settings. A value that is already there is left
// alone, and the settings are saved only when the key had to be added.
Document::Document(DocumentHost* host) : m_host(host)
{
    auto& properties = utils::properties::_Register::getInstance();
    const std::string key = "/core/debug/dump_notifications";
    if (!properties.propertyExists(key)) {
        properties.addGroup("/core/debug", utils::properties::_Register::UserScope);
        properties.writeBool(this, key, false, utils::properties::_Register::UserScope);
        properties.save();
    }
}

// stop() comes first because it needs the score, its cursor and the conductor, all of which
// closeForced() destroys. The host is still called from both, so it must be alive here.
Document::~Document()
{
    stop();
    closeForced();
}

// The case labels must be compile-time constants, so formatCodeOf() has to stay usable in constant
// expressions. Code 0, which load() sets before reading, falls to the general heading.
QString Document::loadErrorHeading(std::uint32_t formatCode)
{
    switch (formatCode) {
    case NativeFormatCode:
        return tr("Error loading KVX file !");
    case kv::Importer::formatCodeOf("xml"):
        return tr("Error loading MusicXML file !");
    case kv::Importer::formatCodeOf("mxl"):
        return tr("Error loading compressed MusicXML file !");
    default:
        return tr("Error loading file !");
    }
}

// Every failure inside the try block ends in the same message box. `loaded` becomes true only
// after the conductor is built, so a score whose conductor fails is kept in m_score although the
// answer is false.
bool Document::load(filesystem::FileHandle* handle, const QString& fileName)
{
    bool loaded = false;
    QString reason;
    m_nativeFile = false;
    // Loading again replaces the score and conductor instead of leaking them.
    if (m_score || m_conductor)
        closeForced();
    // Cleared before reading, so a load that fails early does not show the bytes or the format of
    // the previous file.
    m_rawBytes.clear();
    m_formatCode = 0;
    try {
        if (!handle)
            KV_THROW(QT_TR_NOOP("There is no file to load."));
        // The limit is 256 << 20 = 268,435,456 bytes; a file of exactly that size still passes.
        if (handle->size() > MaxScoreFileSize)
            KV_THROW(QT_TR_NOOP("The file is too large to be a score: it holds more than 256 MB."));
        // Reading a large score takes long: it runs on a worker thread while the GUI thread
        // serves events. Nothing else touches the document, the handle or the new score
        // meanwhile, and the score is handed over only once it is complete.
        std::unique_ptr<kv::Score> score;
        // What readScore() throws on the worker is thrown again here, inside the try block. Events
        // served meanwhile find m_score null, as the old score is already closed.
        runWhileWaiting([this, handle, &score] { score = readScore(*handle); });
        m_score = std::move(score);
        // Needs m_score, m_formatCode and m_rawBytes, and may add a warning about the default
        // style to the score.
        showLoadedScoreInViews();
        m_score->initCursor();
        subscribe();
        buildConductor();
        loaded = true;
    } catch (const utils::Exception& e) {
        // Our own reasons are in this context; the readers' are looked up by their texts.
        reason = tr(e.message().c_str());
        // tr() gives back its argument when this context has no translation, so an unchanged text
        // means the reason should be looked up among the readers' texts.
        if (reason == QString::fromUtf8(e.message().c_str()))
            reason = translatedLoadErrorReason(reason);
    } catch (const std::exception& e) {
        reason = translatedLoadErrorReason(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reason = tr("Unknown error");
    }
    if (!loaded) {
        // With a name and a reason the box shows four lines: heading, blank, name, reason. The
        // blank line is left out when neither follows.
        QStringList lines{loadErrorHeading(m_formatCode)};
        if (!fileName.isEmpty() || !reason.isEmpty())
            lines << QString();
        if (!fileName.isEmpty())
            lines << fileName;
        if (!reason.isEmpty())
            lines << reason;
        messages().information(m_host ? m_host->dialogParent() : nullptr, tr("Load Error"),
                               lines.join(QLatin1Char('\n')), QMessageBox::Ok,
                               QMessageBox::NoButton);
    }
    // Set at the end, because the conductor is already connected to setModified() while it is
    // being built.
    m_modified = false;
    emit documentModified(false);
    return loaded;
}

void Document::showLoadWarnings()
{
    // A score that opened without some of its notes says so, in the importer's own words.
    if (!m_score || m_score->loadWarnings().empty())
        return;
    QStringList lines;
    for (const std::string& warning : m_score->loadWarnings())
        lines.append(translatedLoadErrorReason(QString::fromStdString(warning)));
    messages().warning(m_host ? m_host->dialogParent() : nullptr, tr("Load Warning"),
                       lines.join(QLatin1Char('\n')));
}

std::unique_ptr<kv::Score> Document::readScore(filesystem::FileHandle& handle)
{
    kv::Importer* importer = kv::Core::instance().importerByHandle(handle);
    if (!importer)
        KV_THROW(QT_TR_NOOP("The file is empty or is not a score in a format that can be opened."));
    // Stored before anything of the content is read, so that a later failure can still be headed
    // with the right format.
    m_formatCode = importer->formatCode();
    const bool native = m_formatCode == NativeFormatCode;
    if (native && handle.size() > MaxNativeFileSize)
        KV_THROW(QT_TR_NOOP("The file is too large."));
    // Finding the importer may have moved the read position; both the importer and the full read
    // below start from the first byte.
    handle.seek(0);
    if (!native)
        return importer->read(handle);

    // The container is read and opened once; the score and the side entries come from it.
    const qint64 size = handle.size();
    QByteArray bytes = handle.readBytes(size);
    // A short read is refused here, before a truncated container is parsed.
    if (bytes.size() < size)
        KV_THROW(QT_TR_NOOP("The file is damaged: its content cannot be read."));
    // The stream is declared before the container that reads from it, so it is destroyed after it.
    filesystem::MemoryStream stream(bytes, false);
    filesystem::ContainerFileSystem container(&stream, true);
    auto score = std::make_unique<kv::Score>();
    score->load(container);
    // Kept once the score has loaded from them; a container whose score cannot be read leaves
    // m_rawBytes empty.
    m_rawBytes = bytes;
    filesystem::FileHandle* misc = nullptr;
    // The size is tested before the entry is opened, so an oversized one is not read. The entry is
    // required: a container without it is reported as damaged.
    if (container.entrySize(QString::fromLatin1(MiscEntry::Path)) > MiscEntry::MaxSize ||
        !container.open(QString::fromLatin1(MiscEntry::Path), &misc,
                        filesystem::FileSystem::Read) ||
        !misc)
        KV_THROW(QT_TR_NOOP("The file is damaged: its content cannot be read."));
    const MiscEntry::Result result = MiscEntry::read(*misc);
    container.close(misc);
    // An entry without a track count leaves the member as it was.
    if (result.preferredTrackCount)
        m_preferredTrackCount = *result.preferredTrackCount;
    // Style numbers past what can be drawn (a stretch of 1e30) are brought into range, and
    // header and footer templates too long to lay out on every page are cut, when the view reads
    // its stylesheet; the reader is told, as for a page size brought into range. So are the
    // templates whose texts grow past that length with the score's own texts (a long title
    // repeated): they are cut as they are laid out.
    ViewContainerEntries::StyleRepairs repairs = ViewContainerEntries::styleRepairs(container);
    // This pass needs the finished score, since its texts decide how long a template becomes. Keys
    // already reported for their own length are not listed twice.
    if (repairs.stylesheet) {
        for (const QString& key : KVPageTemplate::cutTemplates(*repairs.stylesheet, *score)) {
            if (!repairs.cutTemplates.contains(key))
                repairs.cutTemplates << key;
        }
    }
    // Shortens a list of keys for a message: seven keys give the first five and "and 2 more",
    // while five or fewer are all named. The std::min keeps first() within the list.
    const auto named = [](const QStringList& keys) {
        constexpr qsizetype Named = 5;
        const QString names = keys.first(std::min(Named, keys.size())).join(QStringLiteral(", "));
        return keys.size() > Named
                   ? tr("%1 and %2 more").arg(names, QString::number(keys.size() - Named))
                   : names;
    };
    // These warnings stay with the score until showLoadWarnings() puts them in a box.
    if (!repairs.clampedKeys.isEmpty())
        score->addLoadWarning(tr("Style values were brought into the range that can be drawn: %1")
                                  .arg(named(repairs.clampedKeys))
                                  .toStdString());
    if (!repairs.cutTemplates.isEmpty())
        score->addLoadWarning(
            tr("Header and footer texts of the style were cut to their first %1 characters: %2")
                .arg(QString::number(KVStyleCatalogue::MaxTemplateLength),
                     named(repairs.cutTemplates))
                .toStdString());
    return score;
}

// Called by load() after m_score is set. An exception from a view's reading is not caught here and
// makes the load fail, unlike in addView().
void Document::showLoadedScoreInViews()
{
    if (m_views.isEmpty())
        return;
    if (m_formatCode != NativeFormatCode) {
        applyDefaultStyleToViews();
        return;
    }
    // The container used by readScore() was local to it, so a new one is opened over the kept
    // bytes; all views read from this one.
    filesystem::MemoryStream stream(m_rawBytes, false);
    filesystem::ContainerFileSystem container(&stream, true);
    for (DocumentView* view : std::as_const(m_views))
        view->readContainerEntries(&container);
}

bool Document::newDocument()
{
    static int counter = 0;
    if (m_score || m_conductor)
        closeForced();
    m_fileName = QStringLiteral("No Name %1").arg(++counter);
    // The new name has no native extension, so this turns the flag off.
    updateNativeFileFlag();

    m_score = std::make_unique<kv::Score>();
    m_score->initCursor();
    subscribe();

    // Built directly on the calling thread, as the score is empty, and without going through
    // createConductor().
    m_conductor = std::make_unique<wyn::Conductor>(QStringLiteral("EmptyDocument"));
    m_conductor->setMasterTrack(m_score->masterTrack());
    m_conductor->connectToScore(m_score.get());
    m_conductor->build();
    connect(m_conductor.get(), &wyn::Conductor::hasChanged, this, &Document::documentModified);
    m_origin = NewEmpty;
    return true;
}

// The style file is loaded once and the same object is handed to each view; it is destroyed on
// return. Without a host, a view or a loadable style the views stay as they are.
void Document::applyDefaultStyleToViews()
{
    DocumentHost* host = m_host;
    if (!host || m_views.isEmpty())
        return;
    QString warning;
    const std::unique_ptr<KVRendererStylesheet> style =
        KVRendererStylesheet::load(host->defaultStylePath(), nullptr, &warning);
    if (!style)
        return;
    // Attached to the score rather than shown at once, so that during a load it appears with the
    // other load warnings.
    if (m_score && !warning.isEmpty())
        m_score->addLoadWarning(warning.toStdString());
    for (DocumentView* view : std::as_const(m_views))
        view->setStylesheet(*style);
}

// Reached through buildConductor(), so an override affects loaded scores but not those made by
// newDocument().
std::unique_ptr<wyn::Conductor> Document::createConductor()
{
    return std::make_unique<wyn::Conductor>(QStringLiteral("Document"));
}

// Needs m_score. The master track and the score are connected before the worker starts, because
// build() works from them.
void Document::buildConductor()
{
    m_conductor = createConductor();
    m_conductor->setMasterTrack(m_score->masterTrack());
    m_conductor->connectToScore(m_score.get());
    connect(m_conductor.get(), &wyn::Conductor::hasChanged, this, &Document::setModified);

    // Compiling the score into the conductor and filling it take long: both run on a worker
    // thread while the GUI thread keeps the waiting widget alive. Nothing else touches the
    // conductor or the score meanwhile.
    utils::Timer timer;
    timer.start();
    wyn::Conductor* conductor = m_conductor.get();
    // The order matters: the conductor is compiled before it is filled. An exception from either
    // goes on to load() and skips the timing trace.
    runWhileWaiting([conductor] {
        conductor->build();
        conductor->flushSample();
    });
    timer.stop();
    writeInterval(timer);
}

// Needs a score. Each call is to be matched by unsubscribe() before that score is destroyed;
// closeForced() does this.
void Document::subscribe()
{
    m_score->signalContainer().connect<kv::evt::ScoreChanged>(this);
    m_score->signalContainer().connect<kv::evt::ScoreCursorMoved>(this);
}

void Document::unsubscribe()
{
    m_score->signalContainer().disconnect<kv::evt::ScoreChanged>(this);
    m_score->signalContainer().disconnect<kv::evt::ScoreCursorMoved>(this);
}

void Document::onEvent(const kv::evt::ScoreChanged&) {}

void Document::onEvent(const kv::evt::ScoreCursorMoved&) {}

QString Document::fullFileName() const
{
    if (m_absolutePath.isEmpty() || m_fileName.isEmpty())
        return {};
    // A root folder already ends in a slash: "/" and "a.kvx" give "/a.kvx", while "/scores" and
    // "a.kvx" give "/scores/a.kvx".
    if (m_absolutePath.endsWith(QLatin1Char('/')))
        return m_absolutePath + m_fileName;
    return m_absolutePath + QLatin1Char('/') + m_fileName;
}

void Document::enterPlaybackMode()
{
    m_stopped = false;
    // A static switch of the renderer, so it is not limited to the views of this document.
    KVRenderer::setMouseEditingEnabled(false);
    if (m_score && m_score->cursor())
        m_score->cursor()->show(false);
    if (DocumentHost* host = m_host)
        host->playbackModeEntered(*this);
}

void Document::leavePlaybackMode()
{
    // Lets the host hear of the end once per playback, however often stop() is called.
    if (m_stopped)
        return;
    m_stopped = true;
    KVRenderer::setMouseEditingEnabled(true);
    if (m_score && m_score->cursor())
        m_score->cursor()->show(true);
    if (m_score) {
        // Back to the end of the cursor-move subscribers.
        m_score->signalContainer().disconnect<kv::evt::ScoreCursorMoved>(this);
        m_score->signalContainer().connect<kv::evt::ScoreCursorMoved>(this);
    }
    if (DocumentHost* host = m_host)
        host->playbackModeLeft(*this);
}

void Document::stop()
{
    leavePlaybackMode();
    // leavePlaybackMode() returns early when playback is already off, so editing is switched on
    // here for that case too.
    KVRenderer::setMouseEditingEnabled(true);
    if (!m_conductor || !m_score)
        return;
    kv::ScoreCursor* cursor = m_score->cursor();
    // From here on an early return also means that no cursor move is announced and stoppedEvent()
    // is not emitted.
    if (!cursor || !cursor->isBarValid())
        return;
    if (!moveCursorToConductor())
        return;
    cursor->show(true);
    m_score->signalContainer().emitEvent(this,
                                         kv::evt::ScoreCursorMoved{kv::ScoreCursor::SeekConductor});
    emit stoppedEvent();
}

// The source is chosen by the file name alone: a native name reads the file on disk, and the kept
// bytes are not tried if that fails. The view is appended in either case, and adding it twice
// lists it twice.
void Document::addView(DocumentView* view)
{
    if (!view)
        return;
    if (m_fileName.endsWith(QLatin1String(".kvx"), Qt::CaseInsensitive) ||
        m_fileName.endsWith(QLatin1String(".kvt"), Qt::CaseInsensitive)) {
        // A container that cannot be read leaves the view with its defaults.
        try {
            filesystem::ContainerFileSystem container(fullFileName(), filesystem::FileSystem::Read,
                                                      true);
            view->readContainerEntries(&container);
        } catch (...) {
        }
    } else if (hasNativeContainerBytes()) {
        try {
            filesystem::MemoryStream stream(m_rawBytes, false);
            filesystem::ContainerFileSystem container(&stream, true);
            view->readContainerEntries(&container);
        } catch (...) {
        }
    }
    m_views.append(view);
}

bool Document::hasNativeContainerBytes() const
{
    // A quick look at length and first bytes: 255 bytes are too few, 256 starting with "BCF" pass.
    // The container itself is checked when it is opened.
    return m_rawBytes.size() > 255 && m_rawBytes.startsWith("BCF");
}

void Document::moveCursorToTrack(int track, bool extendSelection)
{
    if (!m_score || !m_score->cursor())
        return;
    // The track is made visible before the cursor goes there.
    showTrackForCursor(track);
    m_score->cursor()->moveToTrackIndex(track, extendSelection);
}

void Document::moveCursorToTrackAndBar(int track, int bar, bool extendSelection)
{
    if (!m_score || !m_score->cursor())
        return;
    showTrackForCursor(track);
    m_score->cursor()->moveToTrackAndBarIndex(track, bar, extendSelection);
}

// The callers have checked m_score. View 0 is the full score and a track's own view comes one
// later, so hidden track 2 switches the first view to view 3. Other views are not changed.
void Document::showTrackForCursor(int track)
{
    DocumentView* view = m_views.isEmpty() ? nullptr : m_views.first();
    if (!view || view->displayedViewIndex() != 0 || m_score->views().count() == 0)
        return;
    const kv::TrackViewGroup* group = m_score->views().view(0)->trackViewGroupOfTrack(track);
    if (group && !group->isVisible())
        view->setDisplayedView(track + 1);
}

void Document::removeView(DocumentView* view)
{
    // Drops every occurrence of the pointer; the view itself is not deleted.
    m_views.removeAll(view);
}

void Document::close()
{
    closeForced();
}

// The score goes last, since the subscriptions and the conductor refer to it. With both pointers
// empty each step is skipped or has no effect, so repeated calls are harmless.
void Document::closeForced()
{
    if (m_score)
        unsubscribe();
    // A conductor that the audio output still plays is taken off it first.
    DocumentHost* host = m_host;
    AudioLayer* audio = host ? host->audioOutput() : nullptr;
    // Compares the feeder first, so closing one document does not silence another that is playing.
    if (m_conductor && audio && audio->currentFeeder() == m_conductor.get()) {
        audio->stop(true);
        audio->setFeeder(nullptr, nullptr);
    }
    m_conductor.reset();
    m_score.reset();
}

bool Document::save()
{
    return false;
}

bool Document::saveAs()
{
    DocumentHost* host = m_host;
    const QString kvx = QStringLiteral("kvx");
    QString proposed;
    if (m_nativeFile) {
        const QString full = fullFileName();
        const int dot = full.lastIndexOf(QLatin1Char('.'));
        // "/scores/a.kvx" proposes "/scores/a"; the extension is added again after the dialog.
        proposed = dot > 0 ? full.left(dot) : full;
    } else {
        proposed = defaultSaveFileName(*this, kvx, host ? host->openSaveDirectory() : QString());
    }
    QString name =
        messages().saveFileName({host ? host->dialogParent() : nullptr,
                                 tr("Save File"),
                                 proposed,
                                 QStringLiteral("%1 (*.%2)").arg(tr("Korvalin File"), kvx),
                                 nullptr,
                                 {}});
    if (!name.isEmpty()) {
        // "Song" becomes "Song.kvx", while "Song.KVX" keeps its spelling.
        if (!name.endsWith(QLatin1String(".kvx"), Qt::CaseInsensitive))
            name += QLatin1String(".kvx");
        if (host)
            host->setOpenSaveDirectory(QFileInfo(name).absolutePath());
    }
    return false;
}

bool Document::saveAs(const QString&)
{
    return false;
}

bool Document::saveAsTemplate()
{
    return false;
}

// _saveScore() writes to the full file name, so the temporary name and folder are put in the
// members for the call and the real ones put back afterwards.
void Document::createTmpFile()
{
    DocumentHost* host = m_host;
    const QString folder = host ? host->temporaryFolder() : QString();
    // Without a private temporary folder no file may be written. The name comes from the stored
    // list of open files: only a plain file name inside that folder is taken.
    const QString name = m_tmpFileName;
    // "sub/a.kvx" fails because its file name part is only "a.kvx". The two dot names pass that
    // comparison and are therefore excluded by name.
    const bool plainName = !name.isEmpty() && QFileInfo(name).fileName() == name &&
                           name != QLatin1String(".") && name != QLatin1String("..");
    if (folder.isEmpty() || !plainName || !QDir().mkpath(folder))
        return;
    const QString fileName = m_fileName;
    const QString absolutePath = m_absolutePath;
    const QString originalPath = m_originalPath;
    m_fileName = m_tmpFileName;
    m_absolutePath = folder;
    // The earlier blocking state is kept, so signals that a caller had blocked stay blocked
    // afterwards.
    const bool blocked = blockSignals(true);
    try {
        _saveScore();
    } catch (const kv::CoreException&) {
    }
    blockSignals(blocked);
    m_fileName = fileName;
    m_absolutePath = absolutePath;
    m_originalPath = originalPath;
}

// Emits on each call, even when the flag does not change.
void Document::setModified(bool modified)
{
    m_modified = modified;
    emit documentModified(modified);
}

void Document::setFullFileName(const QString& path)
{
    const QFileInfo info(path);
    m_fileName = info.fileName();
    // A bare "a.kvx" leaves the folder empty, which also makes fullFileName() empty, instead of
    // being resolved against the current directory.
    m_absolutePath = QDir::isRelativePath(path) ? QString() : info.absolutePath();
    updateNativeFileFlag();
}

void Document::updateNativeFileFlag()
{
    const bool nativeName = m_fileName.endsWith(QLatin1String(".kvx"), Qt::CaseInsensitive) ||
                            m_fileName.endsWith(QLatin1String(".kvt"), Qt::CaseInsensitive);
    // The existence test is for the folder, not the file, so a native name not yet written there
    // counts too. The flag is a snapshot and does not follow later changes on disk.
    m_nativeFile = nativeName && !m_absolutePath.isEmpty() &&
                   !QDir::isRelativePath(m_absolutePath) && QFile::exists(m_absolutePath);
}

MessagePresenter& Document::messages() const
{
    // Callers can use the result without testing for a host.
    return m_host ? m_host->messages() : MessagePresenter::none();
}
