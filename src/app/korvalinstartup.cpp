// The start-up sequence of the application object and its steps.
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "audio/audiolayer.h"
#include "audio/audiolayerprivateinterface.h"
#include "featurekit/featurecontext.h"
#include "features/plenorafeature.h"
#include "features/standardfeatures.h"
#include "filesystem/filesystemunion.h"
#include "filesystem/realfilesystem.h"
#include "kv/core.h"
#include "kv/coreexception.h"
#include "kv/logcrashexception.h"
#include "kv/scalecollection.h"
#include "kv/scoreio.h"
#include "online/launchupdaterfeature.h"
#include "online/packageregistry.h"
#include "online/updaterlauncher.h"
#include "os/datafolders.h"
#include "os/preferencesettings.h"
#include "os/tracelog.h"
#include "os/usersettings.h"
#include "playback/pianokeyboardfeature.h"
#include "utils/properties/register.h"
#include "utils/timer.h"
#include "widgets/messagepresenter.h"
#include "widgets/splash.h"
#include "wyn/soundengine.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSettings>
#include <QTextStream>

#include <optional>

namespace {

using Register = utils::properties::_Register;

constexpr int UserScope = Register::UserScope;
constexpr int MountPriority = 100;

// The SoundFont of the most recently installed sound bank of the user ("<folder>/<bank>/
// manifest.json" names it), or empty. Only a file inside the bank's own folder is taken.
QString newestInstalledSoundFont(const QString& soundBankFolder)
{
    const QFileInfoList banks =
        QDir(soundBankFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    for (const QFileInfo& bank : banks) {
        QFile manifest(bank.filePath() + QStringLiteral("/manifest.json"));
        if (bank.isSymLink() || manifest.size() > 64 * 1024 || !manifest.open(QIODevice::ReadOnly))
            continue;
        const QString name = QJsonDocument::fromJson(manifest.readAll())
                                 .object()
                                 .value(QStringLiteral("soundfont"))
                                 .toString();
        const QFileInfo font(bank.filePath() + QLatin1Char('/') + name);
        const QString inside = QDir(bank.canonicalFilePath()).canonicalPath() + QLatin1Char('/');
        if (!name.isEmpty() && font.isFile() && font.canonicalFilePath().startsWith(inside))
            return font.canonicalFilePath();
    }
    return {};
}

const QString SplashPicture = QStringLiteral(":/images/images/splash_PLN_win.png");
// An edition's own picture, used instead of the built-in one when it is installed.
const QString EditionSplashPicture = QStringLiteral("Data/Splash/splash.png");

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

void saveRegister(Register& reg)
{
    if (!reg.save())
        qWarning("Korvalin: the property register could not be saved.");
}

// Writes `write` under `key` and saves, only when the key has no value yet.
template <typename Write>
void writeDefault(Register& reg, const std::string& key, Write write)
{
    if (reg.propertyExists(key))
        return;
    write();
    saveRegister(reg);
}

void addGroups(Register& reg, std::initializer_list<const char*> groups)
{
    for (const char* group : groups)
        reg.addGroup(group, UserScope);
}

QString registerString(const std::string& key)
{
    std::string value;
    if (!Register::getInstance().readString(key, value))
        qWarning("Korvalin: the property register has no text under \"%s\".", key.c_str());
    return QString::fromUtf8(value);
}

// The command-stack log's line of one installed package, its footprint in upper-case hex.
QString installedPackageLine(const QString& key, const InstalledPackageRecord& record)
{
    return QStringLiteral("[INSTALLED PACKAGE \"%1\" id=%2 ver=%3 rev=%4 footprint=%5]")
        .arg(key, record.id, record.version, QString::number(record.revision),
             QString::fromLatin1(record.footprint.toHex().toUpper()));
}

} // namespace

bool Korvalin::initRegister()
{
    const std::string common = utf8(QDir(dataDirectory(1)).path());
    const std::string user = utf8(QDir(dataDirectory(0)).path());
    if (!Register::initialize(common, user))
        qWarning("Korvalin: a stored property register could not be read; its values are lost.");
    Register& reg = Register::getInstance();
    for (const std::string& warning : reg.loadWarnings())
        qWarning("Korvalin: property register: %s", warning.c_str());

    const auto defaultString = [&](const std::string& key, const std::string& value) {
        writeDefault(reg, key, [&] { reg.writeString(this, key, value, UserScope); });
    };
    const auto defaultBool = [&](const std::string& key, bool value) {
        writeDefault(reg, key, [&] { reg.writeBool(this, key, value, UserScope); });
    };

    defaultString("/audio/drivers/default", "DriverDirectSound.dll");
    addGroups(reg, {"/ui", "/ui/dialogs", "/ui/dialogs/widget"});
    defaultBool("/ui/dialogs/opengl", true);
    addGroups(reg, {"/ui/dialogs/widget/keyboard"});
    defaultBool("/ui/dialogs/widget/keyboard/show", true);
    defaultString("/ui/dialogs/widget/keyboard/position", "right");
    addGroups(reg, {"/filesystem", "/filesystem/data/", "/filesystem/dsp/"});
    defaultString("/filesystem/data/configuration", "././Data");
    defaultString("/filesystem/data/soundbanks", "././Data/Soundbanks");
    defaultString("/filesystem/data/templates", "././Data/Templates");
    reg.writeString(this, "/filesystem/data/myTemplates",
                    utf8(QStringLiteral("%1%2%3").arg(userDataPath(), QDir::separator(),
                                                      QStringLiteral("My Templates"))),
                    UserScope);
    saveRegister(reg);
    defaultString("/filesystem/data/fonts", "././Data/Fonts");
    defaultString("/filesystem/dsp/bin", "././DSPs/Binaries");
    addGroups(reg, {"/ui/widgets", "/ui/widgets/tabbar"});
    reg.writeInt(this, "/ui/widgets/tabbar/max_opened_files", 10, UserScope);
    saveRegister(reg);
    addGroups(reg, {"/ui/widgets/globalview"});
    reg.writeBool(this, "/ui/widgets/globalview/default_colors_enabled", true, UserScope);
    saveRegister(reg);
    return true;
}

bool Korvalin::initFileSystem()
{
    m_fileSystem = std::make_unique<filesystem::FileSystemUnion>();
    const auto mount = [this](const QString& folder, const QString& name) {
        if (!m_fileSystem->registerFilesystem(std::make_unique<filesystem::RealFileSystem>(folder),
                                              name, MountPriority))
            qWarning("Korvalin: \"%s\" could not be mounted as \"%s\".", qUtf8Printable(folder),
                     qUtf8Printable(name));
    };
    mount(QStringLiteral("."), QString());
    mount(registerString("/filesystem/data/configuration"), QStringLiteral("Configuration"));
    m_templatesPath = registerString("/filesystem/data/templates");
    mount(m_templatesPath, QStringLiteral("Templates"));
    m_userTemplatesPath = registerString("/filesystem/data/myTemplates");
    mount(m_userTemplatesPath, QStringLiteral("My Templates"));
    mount(registerString("/filesystem/data/fonts"), QStringLiteral("Fonts"));

    for (const QString& folder : {m_userTemplatesPath, userStylesPath(), userPresetsPath()}) {
        if (!folder.isEmpty() && !QDir().mkpath(folder))
            qWarning("Korvalin: the folder \"%s\" could not be created.", qUtf8Printable(folder));
    }
    return true;
}

bool Korvalin::initSoundEngine()
{
    // The engine reads its data through the union. No source of blacklisted names exists, so
    // the engine is given none.
    wyn::SoundEngine::setFileSystem(m_fileSystem.get());
    // The bank the user installed last takes the place of the General MIDI bank.
    const QString font = newestInstalledSoundFont(userDataPath() + QStringLiteral("/Soundbanks"));
    QString error;
    if (!font.isEmpty() && !wyn::SoundEngine::getInstance().setSoundFontPath(font, &error))
        qWarning("Korvalin: the installed sound bank is not used: %s", qUtf8Printable(error));
    return true;
}

void Korvalin::writeCommandStackLine(const QString& line)
{
    QFile* log = kv::Core::instance().logCommandStackFile();
    if (!log)
        return;
    QTextStream stream(log);
    stream << line << Qt::endl;
}

bool Korvalin::initCore()
{
    kv::Core::initialize(m_fileSystem.get(), registerString("/filesystem/data/soundbanks"));
    kv::registerScoreImporters();
    kv::ScaleCollection::init();
    std::optional<kv::LogCrashException> crash;
    try {
        kv::Core::instance().initLogFiles(logsPath());
    } catch (const kv::LogCrashException& e) {
        crash = e;
    } catch (const kv::CoreException& e) {
        // Without log files the program still works; the lines below then go nowhere.
        qWarning("Korvalin: the log files could not be opened: %s", e.what());
    }
    const QString workingDir = QDir(QCoreApplication::applicationDirPath()).absolutePath();
    writeCommandStackLine(QStringLiteral("[WORKING DIR %1]").arg(workingDir));
    PackageRegistry packages;
    packages.scan(QDir(workingDir + QStringLiteral("/updater")));
    const QHash<QString, InstalledPackageRecord>& records = packages.records();
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        writeCommandStackLine(installedPackageLine(it.key(), it.value()));
    if (crash)
        throw *crash;
    return true;
}

bool Korvalin::initAudioLayer()
{
    delete m_audioLayer;
    m_audioLayer = new AudioLayer();
    return true;
}

bool Korvalin::initAudioLayer(std::unique_ptr<AudioLayerPrivateInterface> backend)
{
    delete m_audioLayer;
    m_audioLayer = new AudioLayer(std::move(backend));
    return true;
}

bool Korvalin::initUserInterface()
{
    auto window = std::make_unique<KorvalinWindow>(this);
    KorvalinWindow* raw = window.get();
    m_ownedWindow = std::move(window);
    connect(raw, &KorvalinWindow::closed, this, [this] { m_mainWindowClosed = true; });
    setMainWindow(raw, [raw] { raw->updateUi(true); });
    insertStandardFeatures(
        raw->featureRegistry(), [this](const QString& line) { writeCommandStackLine(line); },
        [raw] { raw->initialize(); });
    if (PianoKeyboardFeature* panel = raw->feature<PianoKeyboardFeature>()) {
        connect(this, &Korvalin::windowShowMinimizedTriggered, panel,
                &PianoKeyboardFeature::showDialogMinimized);
        connect(this, &Korvalin::windowShowNormalTriggered, panel,
                &PianoKeyboardFeature::showDialogNormal);
    }
    raw->setContext(DocumentActive);
    raw->loadWindowProperties();
    raw->activateWindow();
    raw->raise();
    raw->show();
    if (PlenoraFeature* library = raw->feature<PlenoraFeature>())
        library->setPlnViewVisible(true);
    raw->setContext(LibraryShown);
    QCoreApplication::processEvents();
    return true;
}

bool Korvalin::offerUpdate()
{
    if (isFirstRun())
        return false;
    auto* window = qobject_cast<KorvalinWindow*>(mainWindow());
    LaunchUpdaterFeature* updater = window ? window->feature<LaunchUpdaterFeature>() : nullptr;
    if (!updater)
        return false;
    if (updater->checkState() != LaunchUpdaterFeature::UpdatesAvailable &&
        !LaunchUpdaterFeature::updatesFound())
        return false;
    // Program updates come from the system's package manager unless the user configured an
    // updater: without one, the offer would end the start for nothing.
    if (!UpdaterLauncher::configuredCommand(updater->programFolder()).isValid())
        return false;
    const QMessageBox::StandardButton answer = m_messages.question(
        nullptr, QObject::tr("Updates availables ..."),
        QObject::tr("There's updates availables for Plenora Player. Would you like to update "
                    "your software ?"),
        QMessageBox::Yes | QMessageBox::Abort);
    if (answer == QMessageBox::Abort)
        return false;
    // Whatever the launch did, the start ends here.
    updater->launchZEDirizod();
    return true;
}

bool Korvalin::start()
{
    const QPixmap picture(QFile::exists(EditionSplashPicture) ? EditionSplashPicture
                                                              : SplashPicture);
    Splash splash(picture);
    const QSettings settings;
    splash.setVisible(boolSetting(settings, preferencesettings::SplashVisibility, true));
    QCoreApplication::processEvents();

    utils::Timer timer;
    timer.start();
    QCoreApplication::processEvents();
    const auto trace = [&timer](const char* step) {
        timer.stop();
        qCDebug(plenoraTrace, "Korvalin: Time for \"%s\": %ums.", step,
                unsigned(timer.interval(utils::Timer::Milliseconds)));
        // Each line gives its own step's time, counted from the previous line.
        timer.start();
    };

    QCoreApplication::processEvents();
    if (!initRegister())
        return false;
    trace("Initializing Register");
    QCoreApplication::processEvents();
    initFileSystem();
    trace("Initializing File System");
    QCoreApplication::processEvents();
    initSoundEngine();
    trace("Initializing WYN Core");
    trace("Initializing Audio Layer");
    QCoreApplication::processEvents();
    trace("Initializing Console");
    QCoreApplication::processEvents();
    try {
        initCore();
    } catch (const kv::LogCrashException&) {
        // The previous run crashed; the core library has noted it in its log.
    }
    QCoreApplication::processEvents();
    initAudioLayer();
    associateWeblinks(false);
    trace("Initializing KV6 Core");
    QCoreApplication::processEvents();
    trace("Initializing Fonts");
    QCoreApplication::processEvents();
    initStyles();
    trace("Initializing Styles");
    QCoreApplication::processEvents();
    loadUserSettings();
    trace("Initializing User Settings");
    QCoreApplication::processEvents();
    initUserInterface();
    trace("Initializing User Interface");

    // The window may be closed whenever events run, from its first show on: a closed window is
    // not shown again, and nothing more is started for it.
    if (!m_mainWindowClosed) {
        mainWindow()->show();
        splash.finish(mainWindow());
    }
    if (m_mainWindowClosed)
        return true;

    if (offerUpdate())
        return false;

    // What this run was started with opens first, then what later instances handed over while
    // the window was being made (they have waited for their answer), in the order they came;
    // all from the event loop. Whatever comes while these load waits its turn.
    if (isLibraryLink(m_linkToOpen))
        askToOpen(m_linkToOpen, false);
    else if (!m_fileToOpen.isEmpty())
        askToOpen(m_fileToOpen, false);
    setActivationWindow(mainWindow(), true);
    // A later instance is answered once its request is queued, not once it is opened; one that
    // no window will open (this one is closing) is not answered, and opens a window of its own.
    setMessageTaker([this](const QString& message) {
        return isOpenRequest(message) && askToOpen(message, false);
    });
    setMessagesHeld(false);
    return true;
}

void Korvalin::shutDownEngines()
{
    delete m_audioLayer;
    m_audioLayer = nullptr;
    if (kv::Core::instanceExists()) {
        if (kv::Core::instance().logFilesOpen())
            kv::Core::instance().closeLogFilesWithQuitTag();
        if (kv::Core::instance().fileSystem() == m_fileSystem.get())
            kv::Core::destroy();
    }
    if (m_fileSystem)
        wyn::SoundEngine::setFileSystem(nullptr);
    m_fileSystem.reset();
}
