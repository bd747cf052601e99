#pragma once

#include <QFile>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QWidget;

namespace filesystem {
class FileHandle;
class FileSystem;
} // namespace filesystem

namespace kv {

class Importer;
class InstrumentBank;
class InstrumentCatalogue;
struct UserFriendlyFamily;

// Process-wide services of the score core library: log files, the multi-voice editing flag,
// the waiting-widget hook, the importer registry and the instrument catalogue.
// GUI thread, except writeToLog and isMultiVoiceEdition, which any thread may call.
class Core
{
public:
    static constexpr const char* CoreLogName = "core.log";
    static constexpr const char* CommandStackLogName = "commandstack.log";
    // Last line of a core log closed by a clean quit.
    static constexpr const char* QuitTag = "=== QUIT ===";
    static constexpr const char* StartTag = "=== START ===";
    // Line written at start when the previous run left its log without the quit tag.
    static constexpr const char* CrashMark = "=== PREVIOUS RUN DID NOT QUIT CLEANLY ===";

    // The instance, created on first use.
    static Core& instance();
    static bool instanceExists();
    // Creates the instance with the file system and the sound-bank folder.
    static void initialize(filesystem::FileSystem* fileSystem, const QString& soundBankFolder);
    // Ends the instance (closing its logs without the quit tag); for tests and shutdown.
    static void destroy();

    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    ~Core();

    filesystem::FileSystem* fileSystem() const { return m_fileSystem; }
    const QString& soundBankFolder() const { return m_soundBankFolder; }

    // Opens (appending) the core log and the command-stack log in folder, creating it. Throws
    // LogCrashException when the previous core log does not end with the quit tag, after the
    // logs are open; throws CoreException when a log cannot be opened.
    void initLogFiles(const QString& folder);
    // Writes the quit tag and closes both logs.
    void closeLogFilesWithQuitTag();
    bool logFilesOpen() const;
    // Appends a time-stamped line to the core log (standard error while no log is open).
    void writeToLog(const QString& line);
    // The command-stack log, open for text appending, or null before initLogFiles.
    QFile* logCommandStackFile() { return m_commandLog.isOpen() ? &m_commandLog : nullptr; }
    QString logFolder() const { return m_logFolder; }

    static bool isMultiVoiceEdition() { return s_multiVoice.load(); }
    static void setMultiVoiceEdition(bool on) { s_multiVoice.store(on); }

    // The widget shown during long work, or null.
    void setWaitingWidget(QWidget* widget);
    QWidget* waitingWidget() const;
    // Repaints the waiting widget and runs the GUI event loop for a short slice (about 15 ms,
    // waiting for events rather than spinning). Call repeatedly while waiting for a worker.
    static void updateWaitingWidget();

    // Importers: registration takes ownership. importerByHandle asks each in registration order,
    // with the handle at position 0, and leaves the handle there.
    void registerImporter(std::unique_ptr<Importer> importer);
    Importer* importerByHandle(filesystem::FileHandle& handle) const;
    int importersCount() const { return int(m_importers.size()); }
    Importer* importer(int index) const;
    // Extensions of an importer joined as "*.kvx *.kv5", empty for a bad index.
    QString importerVisibleExtensions(int index) const;
    QString importerDescription(int index) const;

    const InstrumentCatalogue& instruments() const { return *m_catalogue; }
    const std::vector<InstrumentBank>& banks() const;
    const std::vector<UserFriendlyFamily>& instrumentFamilies() const;

private:
    Core();

    filesystem::FileSystem* m_fileSystem = nullptr;
    QString m_soundBankFolder;
    QString m_logFolder;
    QFile m_coreLog;
    QFile m_commandLog;
    mutable std::mutex m_logMutex;
    QPointer<QWidget> m_waitingWidget;
    std::vector<std::unique_ptr<Importer>> m_importers;
    std::unique_ptr<InstrumentCatalogue> m_catalogue;

    static std::atomic<bool> s_multiVoice;
};

} // namespace kv
