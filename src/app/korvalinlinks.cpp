// The library-link scheme handler of the application object: a desktop entry in the user's
// applications folder, made the user's default handler of "plenora:" addresses with xdg-mime.
#include "app/korvalin.h"
#include "widgets/messagepresenter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString SchemeMimeType = QStringLiteral("x-scheme-handler/plenora");
const QString DesktopFileName = QStringLiteral("plenora-player-weblinks.desktop");
const QString LibraryAddress = QStringLiteral("https://scores.plenora.example/");
constexpr int XdgMimeTimeoutMs = 10000;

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

} // namespace

QString Korvalin::desktopExecLine(const QString& program)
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
    return QStringLiteral("\"%1\" %u").arg(quoted);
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

bool Korvalin::registerWeblinkProtocol()
{
    if (!QDir().mkpath(applicationsFolder())) {
        qWarning("Korvalin: the folder \"%s\" could not be created.",
                 qUtf8Printable(applicationsFolder()));
        return false;
    }
    QSaveFile file(desktopFilePath());
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Plenora Player\n"
                                         "Exec=%1\n"
                                         "MimeType=%2;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(desktopExecLine(applicationFilePath()), SchemeMimeType);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit()) {
        qWarning("Korvalin: \"%s\" could not be written.", qUtf8Printable(desktopFilePath()));
        return false;
    }
    // The user's own default only: xdg-mime writes the user's mimeapps.list.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        qWarning(
            "Korvalin: xdg-mime is missing; \"plenora:\" links are not given to this program.");
        return false;
    }
    QProcess process;
    process.start(xdgMime, {QStringLiteral("default"), DesktopFileName, SchemeMimeType});
    if (!process.waitForFinished(XdgMimeTimeoutMs) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        qWarning(
            "Korvalin: xdg-mime could not make this program the handler of \"plenora:\" links.");
        return false;
    }
    return true;
}

void Korvalin::associateWeblinks(bool ask)
{
    if (!ask) {
        if (!isWeblinkProtocolRegistered())
            registerWeblinkProtocol();
        return;
    }
    const auto answer = MessagePresenter::question(
        mainWindow(), QObject::tr("Plenora weblinks association"),
        QObject::tr("Do you want to open your Plenora scores in this app when you surf %1?")
            .arg(LibraryAddress),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (registerWeblinkProtocol()) {
        MessagePresenter::information(mainWindow(), QObject::tr("Plenora weblink association"),
                                      QObject::tr("Weblink association succeeded."));
    } else {
        MessagePresenter::critical(
            mainWindow(), QObject::tr("Plenora weblink association"),
            QObject::tr("Weblink association failed. Please try again with the administrator "
                        "rights."));
    }
}
