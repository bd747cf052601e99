// Library links of the application object: opening one in the main window's library page; the
// scheme handler, a desktop entry in the user's applications folder made the user's default
// handler of "plenora:" addresses with xdg-mime; and the score file types, declared to the
// user's shared MIME database and given to this program the same way. All at user level.
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "features/openfilefeature.h"
#include "features/plenorafeature.h"
#include "online/librarylink.h"
#include "widgets/messagepresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace {

const QString SchemeMimeType = QStringLiteral("x-scheme-handler/plenora");
const QString DesktopFileName = QStringLiteral("plenora-player-weblinks.desktop");
const QString LibraryAddress = QStringLiteral("https://scores.plenora.example/");
constexpr int ToolTimeoutMs = 10000;

// The user's applications folder, where desktop entries of this user live.
QString applicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/applications");
}

QString desktopFilePath()
{
    return applicationsFolder() + QLatin1Char('/') + DesktopFileName;
}

// The value of `key` in the desktop entry's text, empty when absent.
QString desktopValue(const QString& text, const QString& key)
{
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

// The score file types: extension and description, in the order they are offered.
struct FileType
{
    const char* extension;
    const char* description;
};
constexpr FileType FileTypes[] = {
    {"kvx", "Plenora score"},
    {"kv3", "Plenora score (version 3)"},
    {"kv4", "Plenora score (version 4)"},
    {"kv5", "Plenora score (version 5)"},
    {"kvt", "Plenora score template"},
    {"kvbank", "Plenora sound bank"},
};
const QString FileTypesDesktopFileName = QStringLiteral("plenora-player.desktop");
const QString MimePackageName = QStringLiteral("plenora-player.xml");
const QString AskForAssociationKey = QStringLiteral("AskForAssociation");

QString mimeType(const FileType& type)
{
    return QStringLiteral("application/x-plenora-") + QLatin1String(type.extension);
}

// The user's shared MIME database, which update-mime-database rebuilds from its packages.
QString mimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/mime");
}

// Runs a desktop tool found on the PATH with an argument list; its standard output, or nothing
// when the tool is missing, fails or does not end in time (the reason on standard error).
std::optional<QByteArray> runTool(const QString& name, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        qWarning("Korvalin: %s is missing.", qUtf8Printable(name));
        return std::nullopt;
    }
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(ToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        qWarning("Korvalin: %s %s failed.", qUtf8Printable(name),
                 qUtf8Printable(arguments.join(QLatin1Char(' '))));
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Starts a desktop tool as runTool does, without waiting for it: its failure is reported on
// standard error when it ends.
void startTool(const QString& name, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        qWarning("Korvalin: %s is missing.", qUtf8Printable(name));
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process,
                     [process, name, arguments](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             qWarning("Korvalin: %s %s failed.", qUtf8Printable(name),
                                      qUtf8Printable(arguments.join(QLatin1Char(' '))));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, name](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             qWarning("Korvalin: %s could not be started.", qUtf8Printable(name));
                             process->deleteLater();
                         }
                     });
    process->start(path, arguments);
}

bool writeFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning("Korvalin: the folder of \"%s\" could not be created.", qUtf8Printable(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0 || !file.commit()) {
        qWarning("Korvalin: \"%s\" could not be written.", qUtf8Printable(path));
        return false;
    }
    return true;
}

// The MIME package declaring every score file type by its file-name pattern.
QByteArray mimePackage()
{
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mime-info "
                       "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const FileType& type : FileTypes) {
        xml += QStringLiteral("  <mime-type type=\"%1\">\n    <comment>%2</comment>\n"
                              "    <glob pattern=\"*.%3\"/>\n  </mime-type>\n")
                   .arg(mimeType(type), QLatin1String(type.description),
                        QLatin1String(type.extension));
    }
    xml += QStringLiteral("</mime-info>\n");
    return xml.toUtf8();
}

// True when the user's default application for the type is this program's file-type entry.
bool isFileTypeAssociated(const FileType& type)
{
    if (!QFile::exists(mimeFolder() + QStringLiteral("/packages/") + MimePackageName))
        return false;
    const std::optional<QByteArray> handler =
        runTool(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), mimeType(type)});
    return handler && QString::fromUtf8(handler->trimmed()) == FileTypesDesktopFileName;
}

} // namespace

QString Korvalin::desktopExecLine(const QString& program, const QString& fieldCode)
{
    // One quoted argument: inside the quotes '"', '`', '$' and '\' are escaped with a backslash
    // and '%' is doubled; the desktop entry's string escaping then doubles every backslash.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("\"%1\" %2").arg(quoted, fieldCode);
}

bool Korvalin::isWeblinkProtocolRegistered() const
{
    QFile file(desktopFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    return desktopValue(text, QStringLiteral("MimeType"))
               .split(QLatin1Char(';'))
               .contains(SchemeMimeType) &&
           !desktopValue(text, QStringLiteral("Exec")).isEmpty();
}

bool Korvalin::registerWeblinkProtocol(ToolRun run)
{
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Plenora Player\n"
                                         "Exec=%1\n"
                                         "MimeType=%2;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(desktopExecLine(applicationFilePath()), SchemeMimeType);
    if (!writeFile(desktopFilePath(), entry.toUtf8()))
        return false;
    // The user's own default only: xdg-mime writes the user's mimeapps.list.
    const QStringList arguments{QStringLiteral("default"), DesktopFileName, SchemeMimeType};
    if (run == ToolRun::InBackground) {
        startTool(QStringLiteral("xdg-mime"), arguments);
        return true;
    }
    if (!runTool(QStringLiteral("xdg-mime"), arguments)) {
        qWarning("Korvalin: \"plenora:\" links are not given to this program.");
        return false;
    }
    return true;
}

void Korvalin::associateWeblinks(bool ask)
{
    if (!ask) {
        // At start-up: xdg-mime (a shell script that runs several programs) does not hold up
        // the window.
        if (!isWeblinkProtocolRegistered())
            registerWeblinkProtocol(ToolRun::InBackground);
        return;
    }
    const auto answer = m_messages.question(
        mainWindow(), QObject::tr("Plenora weblinks association"),
        QObject::tr("Do you want to open your Plenora scores in this app when you surf %1?")
            .arg(LibraryAddress),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (registerWeblinkProtocol(ToolRun::AndWait)) {
        m_messages.information(mainWindow(), QObject::tr("Plenora weblink association"),
                               QObject::tr("Weblink association succeeded."));
    } else {
        m_messages.critical(
            mainWindow(), QObject::tr("Plenora weblink association"),
            QObject::tr("Weblink association failed. Please try again with the administrator "
                        "rights."));
    }
}

OpenFileFeature* Korvalin::openFileFeature() const
{
    auto* window = qobject_cast<KorvalinWindow*>(mainWindow());
    return window ? window->feature<OpenFileFeature>() : nullptr;
}

bool Korvalin::openLink(const QString& link)
{
    auto* window = qobject_cast<KorvalinWindow*>(mainWindow());
    OpenFileFeature* files = openFileFeature();
    if (files && files->isMaxOpenedDocumentsReached()) {
        files->refuseAtLimit(OpenFileFeature::Refused::Link);
        return false;
    }
    const QString id = scoreIdFromLink(link);
    // An id the library cannot have (0, or more than nine digits) names no score either.
    if (id.isEmpty() || LibraryLink::scoreId(id) <= 0) {
        // A link is echoed up to a length a message box can show.
        const QString shown = link.size() > MaxEchoedLinkLength
                                  ? link.left(MaxEchoedLinkLength) + QChar(0x2026)
                                  : link;
        m_messages.critical(
            nullptr, QCoreApplication::translate("QMessageBox", "Open document from link"),
            QCoreApplication::translate("QMessageBox", "Malformed link %1").arg(shown));
        return false;
    }
    PlenoraFeature* library = window ? window->feature<PlenoraFeature>() : nullptr;
    if (!library)
        return false;
    library->setPlnViewVisible(true);
    library->openWeblink(id);
    return true;
}

bool Korvalin::openLocalFile(const QString& path)
{
    OpenFileFeature* files = openFileFeature();
    if (!files)
        return false;
    if (!QFileInfo(path).isAbsolute()) {
        // Relative to a folder we do not know: the folder we started in is no longer the current
        // one.
        files->refuseUnopenable(
            QCoreApplication::translate("QMessageBox", "The file %1 cannot be found.")
                .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return files->openScoreFile(path) != nullptr;
}

bool Korvalin::askToOpen(const QString& request, bool now)
{
    OpenFileFeature* files = openFileFeature();
    if (!files || files->isStopped())
        return false;
    files->openRequests().enqueue({request, [this, request] { openRequest(request); }});
    if (now)
        files->openRequests().openPending();
    else
        files->openRequests().openPendingLater();
    return true;
}

QStringList Korvalin::pendingOpenRequests() const
{
    const OpenFileFeature* files = openFileFeature();
    return files ? files->openRequests().pending() : QStringList();
}

void Korvalin::openRequest(const QString& request)
{
    if (isLibraryLink(request)) {
        openLink(request);
        return;
    }
    if (OpenFileFeature* files = openFileFeature())
        files->openFileNow(request);
}

bool Korvalin::registerFileTypes()
{
    QStringList types;
    for (const FileType& type : FileTypes)
        types << mimeType(type);
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Plenora Player\n"
                                         "Comment=Guitar score player\n"
                                         "Exec=%1\n"
                                         "MimeType=%2;\n"
                                         "Categories=AudioVideo;Audio;Music;\n"
                                         "Terminal=false\n")
                              .arg(desktopExecLine(applicationFilePath(), QStringLiteral("%f")),
                                   types.join(QLatin1Char(';')));
    if (!writeFile(mimeFolder() + QStringLiteral("/packages/") + MimePackageName, mimePackage()) ||
        !writeFile(applicationsFolder() + QLatin1Char('/') + FileTypesDesktopFileName,
                   entry.toUtf8()))
        return false;
    if (!runTool(QStringLiteral("update-mime-database"), {mimeFolder()}))
        return false;
    return runTool(QStringLiteral("xdg-mime"),
                   QStringList{QStringLiteral("default"), FileTypesDesktopFileName} + types)
        .has_value();
}

void Korvalin::restoreFileAssociations(bool ask)
{
    QSettings settings;
    const bool refused = settings.value(AskForAssociationKey).toString() == QStringLiteral("No");
    bool missing = false;
    for (const FileType& type : FileTypes) {
        if (!isFileTypeAssociated(type)) {
            missing = true;
            break;
        }
    }
    if (!ask && (!missing || refused))
        return;
    const QString title = QObject::tr("File Association");
    const auto answer = m_messages.question(
        mainWindow(), title,
        QObject::tr("Do you want to associate all korvalin file types (kvx, kv3, kv4, kv5, kvt, "
                    "kvbank) with Korvalin ?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        settings.setValue(AskForAssociationKey, QStringLiteral("No"));
        settings.sync();
        return;
    }
    if (registerFileTypes()) {
        settings.setValue(AskForAssociationKey, QStringLiteral("Yes"));
    } else {
        m_messages.warning(mainWindow(), title, QObject::tr("Restoring file association failed."));
        settings.setValue(AskForAssociationKey, QStringLiteral("No"));
    }
    settings.sync();
}
