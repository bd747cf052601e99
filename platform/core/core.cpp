/*
 * Holds the process-wide state: the instrument catalogue, the two log files, the importers and the
 * waiting widget. The single object is made on the first call of instance() and freed by
 * destroy(); a later instance() starts anew, so initialize() has to be called again. The core log
 * doubles as a crash detector: closeLogFilesWithQuitTag() writes a tag as its last line, and the
 * next initLogFiles() looks for it. Work on the open log files is done under m_logMutex.
 */
#include "kv/core.h"

#include "filesystem/filehandle.h"
#include "kv/coreexception.h"
#include "kv/importer.h"
#include "kv/instrumentcatalogue.h"
#include "kv/logcrashexception.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace kv {

std::atomic<bool> Core::s_multiVoice{false};

namespace {

// Being local to the function, the pointer is constructed before its first use, even when that
// comes from another static's initialisation.
std::unique_ptr<Core>& holder()
{
    static std::unique_ptr<Core> core;
    return core;
}

// Last non-empty line of a text file; empty when the file is missing or empty.
QByteArray lastLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the end of a long log is read. A last line longer than this comes back without its
    // beginning.
    const qint64 tail = 4096;
    if (f.size() > tail)
        f.seek(f.size() - tail);
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The log ends in a newline, so split() leaves an empty last piece; the search goes backwards
    // past it.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // Trimming also removes a carriage return, which text mode writes on Windows and this
        // binary read keeps. Without it the comparison with the quit tag would fail there.
        const QByteArray line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

QString timeStamp()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

} // namespace

Core::Core() : m_catalogue(std::make_unique<InstrumentCatalogue>()) {}

Core::~Core()
{
    m_coreLog.close();
    m_commandLog.close();
}

Core& Core::instance()
{
    auto& core = holder();
    if (!core)
        core.reset(new Core());
    return *core;
}

bool Core::instanceExists()
{
    return holder() != nullptr;
}

void Core::initialize(filesystem::FileSystem* fileSystem, const QString& soundBankFolder)
{
    Core& core = instance();
    core.m_fileSystem = fileSystem;
    core.m_soundBankFolder = soundBankFolder;
}

// References obtained from instance() are dangling after this.
void Core::destroy()
{
    holder().reset();
}

// Opens both logs for appending and throws LogCrashException if the earlier log did not end in the
// quit tag. A missing or empty log counts as a first run. Calling this twice on one folder without
// closeLogFilesWithQuitTag() in between is reported as a crash too, because closing alone writes
// no tag.
void Core::initLogFiles(const QString& folder)
{
    {
        std::lock_guard lock(m_logMutex);
        m_coreLog.close();
        m_commandLog.close();
        if (!QDir().mkpath(folder))
            KV_THROW("Cannot create the log folder " + folder.toStdString());
        m_logFolder = folder;
    }
    const QString corePath = QDir(folder).filePath(CoreLogName);
    // Must be read before the start line is appended, or that line would be the last one and each
    // start would look like a crash.
    const QByteArray previous = lastLine(corePath);
    const bool crashed = !previous.isEmpty() && previous != QuitTag;

    {
        std::lock_guard lock(m_logMutex);
        m_coreLog.setFileName(corePath);
        m_commandLog.setFileName(QDir(folder).filePath(CommandStackLogName));
        if (!m_coreLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            KV_THROW("Cannot open the core log " + corePath.toStdString());
        if (!m_commandLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            // logFilesOpen() looks at the core log alone, so it must not stay open when the
            // command log failed.
            m_coreLog.close();
            KV_THROW("Cannot open the command-stack log in " + folder.toStdString());
        }
        if (crashed)
            m_coreLog.write(QByteArray(CrashMark) + '\n');
        m_coreLog.write(QByteArray(StartTag) + ' ' + timeStamp().toUtf8() + '\n');
        m_coreLog.flush();
    }
    // Thrown only once both logs are open and the lock is released, so a caller that catches it
    // can go on and log.
    if (crashed)
        throw LogCrashException("The previous run did not close its logs", __FILE__, __func__,
                                __LINE__);
}

void Core::closeLogFilesWithQuitTag()
{
    // Nothing may be written to the core log after the tag, so the tag and the close share one
    // lock.
    std::lock_guard lock(m_logMutex);
    if (m_coreLog.isOpen()) {
        m_coreLog.write(QByteArray(QuitTag) + '\n');
        m_coreLog.close();
    }
    m_commandLog.close();
}

bool Core::logFilesOpen() const
{
    std::lock_guard lock(m_logMutex);
    return m_coreLog.isOpen();
}

void Core::writeToLog(const QString& line)
{
    // The text is built before the lock is taken, which keeps the time other threads wait short.
    const QByteArray text = ('[' + timeStamp() + "] " + line).toUtf8() + '\n';
    std::lock_guard lock(m_logMutex);
    if (m_coreLog.isOpen()) {
        m_coreLog.write(text);
        // Flushing after each line leaves the last messages in the file if the program dies.
        m_coreLog.flush();
    } else {
        std::fputs(text.constData(), stderr);
    }
}

void Core::setWaitingWidget(QWidget* widget)
{
    m_waitingWidget = widget;
}

QWidget* Core::waitingWidget() const
{
    return m_waitingWidget.data();
}

void Core::updateWaitingWidget()
{
    constexpr int SliceMs = 15;
    if (instanceExists()) {
        if (QWidget* w = instance().waitingWidget())
            w->update();
    }
    // Only the application's own thread may serve its events. Other threads, or a program without
    // an application object, just sleep through the slice.
    if (!QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QThread::msleep(SliceMs);
        return;
    }
    // Events are served as they come until the slice is over: no busy waiting. Not in an event
    // loop of its own: entering one drops the application's posted Quit event, and a window
    // closed meanwhile would leave the program running without a window.
    QTimer slice;
    slice.setSingleShot(true);
    slice.start(SliceMs);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // WaitForMoreEvents blocks until something happens; the running timer guarantees a wake-up, so
    // the loop ends even when no other event arrives.
    while (dispatcher && slice.isActive())
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The order of registration is the order in which importerByHandle() asks, so a narrow importer
// should come before a broad one. Null is ignored.
void Core::registerImporter(std::unique_ptr<Importer> importer)
{
    if (importer)
        m_importers.push_back(std::move(importer));
}

// Returns the first importer that recognises the content, or null, and leaves the handle at the
// start in either case. The core keeps ownership of the importer.
Importer* Core::importerByHandle(filesystem::FileHandle& handle) const
{
    // Every importer looks from the start, whatever the one before it read.
    for (const auto& importer : m_importers) {
        handle.seek(0);
        const bool recognised = importer->canRead(handle);
        handle.seek(0);
        if (recognised)
            return importer.get();
    }
    return nullptr;
}

Importer* Core::importer(int index) const
{
    return index >= 0 && index < importersCount() ? m_importers[index].get() : nullptr;
}

QString Core::importerVisibleExtensions(int index) const
{
    const Importer* i = importer(index);
    if (!i)
        return {};
    // Extensions "mid" and "midi" give "*.mid *.midi".
    QStringList patterns;
    for (const std::string& ext : i->visibleExtensions())
        patterns << "*." + QString::fromStdString(ext);
    return patterns.join(' ');
}

QString Core::importerDescription(int index) const
{
    const Importer* i = importer(index);
    return i ? QString::fromStdString(i->description()) : QString();
}

const std::vector<InstrumentBank>& Core::banks() const
{
    return m_catalogue->banks();
}

const std::vector<UserFriendlyFamily>& Core::instrumentFamilies() const
{
    return m_catalogue->families();
}

Importer::~Importer() = default;

} // namespace kv
