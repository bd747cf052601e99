/*
 * Asks the update service whether packages are waiting and, once the user agrees, hands over to
 * the updater program. A check starts from the constructor when the saved date has come, or from
 * the menu command. The reply arrives piece by piece in a size-limited buffer, and finishCheck
 * turns it into a check state and a saved setting. That state decides what the menu command does
 * next, while a flag set by the command decides whether the end of a check is told to the user, so
 * automatic checks end silently.
 */
#include "online/launchupdaterfeature.h"
#include "os/preferencesettings.h"
#include "os/tracelog.h"
#include "os/usersettings.h"

#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "online/libraryendpoints.h"
#include "online/updateanswer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSettings>

#include <utility>

LaunchUpdaterFeature::LaunchUpdaterFeature(const FeatureServices& services)
    : LaunchUpdaterFeature(services, QDir(QCoreApplication::applicationDirPath()))
{
}

LaunchUpdaterFeature::LaunchUpdaterFeature(const FeatureServices& services,
                                           const QDir& programFolder)
    : KillerFeature(services, DocumentActive, true), m_programFolder(programFolder),
      m_launcher(std::make_unique<UpdaterLauncher>(services.messages))
{
    // The window or its form may be absent; the feature then still checks for updates but has no
    // menu command.
    if (FeatureWindow* window = this->window()) {
        if (QAction* action = window->ui() ? window->ui()->actionLaunchUpdater : nullptr) {
            action->setMenuRole(QAction::ApplicationSpecificRole);
            connect(action, &QAction::triggered, this,
                    &LaunchUpdaterFeature::updateCommandTriggered);
        }
    }

    const QDateTime now = QDateTime::currentDateTime();
    QSettings settings;
    m_userId = settings.value(QStringLiteral("updater/userid")).toString();
    m_checkFrequency = preferencesettings::updateCheckFrequency(settings);
    m_nextCheck = settings.value(QStringLiteral("updater/nextcheck"), now).toDateTime();
    // A stored value that does not read as a date counts as now, which makes the check due at once
    // unless the frequency is 0.
    if (!m_nextCheck.isValid())
        m_nextCheck = now;
    qCDebug(plenoraTrace) << "Updater Working Dir:" << m_programFolder.absolutePath();

    // finishCheck compares the service's answer with what this scan finds.
    m_installedPackages.scan(QDir(m_programFolder.absolutePath() + QStringLiteral("/updater")));

    if (isCheckDue(m_checkFrequency, m_nextCheck, now)) {
        m_nextCheck = nextCheckAfter(m_checkFrequency, now);
        // The next date is saved before the answer is known, so a failed check also waits for the
        // full interval before the next automatic one.
        settings.setValue(QStringLiteral("updater/nextcheck"), m_nextCheck);
        checkNewVersions();
    }
}

LaunchUpdaterFeature::~LaunchUpdaterFeature() = default;

// A date equal to now counts as due. This is what makes the first start check: with no saved date,
// nextCheck is now itself.
bool LaunchUpdaterFeature::isCheckDue(int frequency, const QDateTime& nextCheck,
                                      const QDateTime& now)
{
    return frequency != 0 && !(now < nextCheck);
}

QDateTime LaunchUpdaterFeature::nextCheckAfter(int frequency, const QDateTime& now)
{
    switch (frequency) {
    case 1:
        return now.addDays(1);
    case 2:
        return now.addDays(7);
    default:
        // Qt falls back to the last day of a shorter month: 31 January gives 28 or 29 February.
        return now.addMonths(1);
    }
}

QNetworkRequest LaunchUpdaterFeature::checkRequest(const QUrl& service)
{
    QNetworkRequest request(service);
    request.setRawHeader("User-Agent", "Korvalin Updater 2.0");
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

// Values are percent-encoded so that a "&" or "=" in them cannot split the form. The user id "a b"
// on "linux" gives "UserID=a%20b&Platform=linux&UpdaterVersion=2.0".
QByteArray LaunchUpdaterFeature::checkBody(const QString& userId, const QString& platform)
{
    return "UserID=" + QUrl::toPercentEncoding(userId) +
           "&Platform=" + QUrl::toPercentEncoding(platform) +
           "&UpdaterVersion=" + QUrl::toPercentEncoding(QStringLiteral("2.0"));
}

void LaunchUpdaterFeature::setLauncher(std::unique_ptr<UpdaterLauncher> launcher)
{
    m_launcher = std::move(launcher);
}

void LaunchUpdaterFeature::checkNewVersions()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    // One check at a time: a second would replace m_reply and mix its bytes into the same buffer.
    if (m_checkState == Checking)
        return;
    const QNetworkRequest request = checkRequest(LibraryEndpoints::scriptUrl(
        LibraryEndpoints::UpdateService, QStringLiteral("updater2.php")));
    // Leftovers of the previous check must go first, or an old error would fail the new one.
    m_error = false;
    m_answerTooLarge = false;
    m_buffer.clear();
    m_reply = m_manager->post(request, checkBody(m_userId, m_platform));
    m_checkState = Checking;
    connect(m_reply, &QNetworkReply::readyRead, this, &LaunchUpdaterFeature::slotReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &LaunchUpdaterFeature::slotFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &LaunchUpdaterFeature::slotError);
}

void LaunchUpdaterFeature::slotReadyRead()
{
    if (!m_reply)
        return;
    appendAnswer(m_reply->readAll());
}

void LaunchUpdaterFeature::appendAnswer(const QByteArray& data)
{
    if (m_answerTooLarge)
        return;
    // Tested before appending, so the buffer never grows past the limit; an answer of exactly
    // MaxAnswerSize bytes is still accepted.
    if (m_buffer.size() + data.size() > MaxAnswerSize) {
        qWarning() << "Update answer larger than" << MaxAnswerSize << "bytes: check abandoned";
        // Set before abort(), which can emit finished at once and so run slotFinished inside this
        // call; the flag makes that slot fail the check and ignore further data.
        m_answerTooLarge = true;
        m_buffer.clear();
        if (m_reply)
            m_reply->abort();
        return;
    }
    m_buffer += data;
}

// Only notes the failure. The finished signal follows and slotFinished ends the check, so the
// state changes in one place.
void LaunchUpdaterFeature::slotError(QNetworkReply::NetworkError)
{
    m_error = true;
}

void LaunchUpdaterFeature::slotFinished()
{
    if (m_reply) {
        // Picks up bytes that no readyRead has delivered yet.
        appendAnswer(m_reply->readAll());
        // The reply is still emitting its signal here, so it may only be deleted later.
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    finishCheck(m_buffer, m_error || m_answerTooLarge);
    m_buffer.clear();
    // Comes after finishCheck because it reads the state set there.
    reportCheck();
}

void LaunchUpdaterFeature::updateCommandTriggered()
{
    // Before this run has its own result, the setting saved by an earlier run is enough to offer
    // the updater; a fresh UpToDate overrules it.
    if (m_checkState == UpdatesAvailable || (m_checkState != UpToDate && updatesFound())) {
        launchZEDirizod();
        return;
    }
    if (m_checkState == UpToDate) {
        m_launcher->inform(tr("Korvalin Updater"), tr("Plenora Player is up to date."));
        return;
    }
    // When an automatic check is already running, checkNewVersions returns at once and this flag
    // makes the running check report its result.
    m_reportCheck = true;
    checkNewVersions();
}

void LaunchUpdaterFeature::reportCheck()
{
    // Reading the flag also clears it, so one menu command gets one answer and later automatic
    // checks stay silent.
    if (!std::exchange(m_reportCheck, false))
        return;
    if (m_checkState == UpdatesAvailable)
        launchZEDirizod();
    else if (m_checkState == UpToDate)
        m_launcher->inform(tr("Korvalin Updater"), tr("Plenora Player is up to date."));
    else
        m_launcher->inform(tr("Korvalin Updater"),
                           tr("The update service could not be asked for updates. Please check "
                              "your connection and try again."));
}

// Each step may end the launch with the program still open: no usable command, an updater already
// running, a refusal, or unsaved documents the user chose to keep working on. The window closes
// only after the start has succeeded.
void LaunchUpdaterFeature::launchZEDirizod()
{
    qCDebug(plenoraTrace) << "updater working dir:" << m_programFolder.absolutePath();
    const QString title = tr("Korvalin Updater");
    const UpdaterLauncher::Command command = UpdaterLauncher::configuredCommand(m_programFolder);
    if (!command.isValid()) {
        m_launcher->inform(title, tr("Updates are available. Please update Plenora Player through "
                                     "your system's package manager."));
        return;
    }
    if (m_launcher->isRunning(QFileInfo(command.program).fileName())) {
        m_launcher->inform(title, tr("Korvalin Updater is already running !"));
        return;
    }
    if (!m_launcher->confirm(title, tr("Plenora Player will close and start the updater:\n%1\n\n"
                                       "Do you want to continue?")
                                        .arg(command.program)))
        return;
    FeatureWindow* window = this->window();
    // Asked before the start, so that cancelling here leaves no updater running beside an open
    // program.
    if (window && !window->askToSaveModifiedDocuments())
        return;
    qCDebug(plenoraTrace) << "Starting " << command.program << command.arguments;
    QString error;
    if (!m_launcher->start(command, error)) {
        // Both values go into one arg() call, so a "%2" inside the error text is not taken for a
        // place marker.
        m_launcher->inform(title, tr("Failed to start Korvalin Updater.\n\n You have to start %2 "
                                     "manually as an administrator. (error code: %1)")
                                      .arg(error, command.program));
        return;
    }
    if (window)
        window->closeWindow(true);
}

bool LaunchUpdaterFeature::updatesFound()
{
    return boolSetting(QSettings(), QStringLiteral("updater/updatesFound"), false);
}

void LaunchUpdaterFeature::finishCheck(const QByteArray& answer, bool networkError)
{
    // Network failures and unreadable answers share the value -1; both return before the setting
    // is written, which keeps the last known result.
    const int count = networkError ? -1 : countPackagesToInstall(answer, m_installedPackages);
    if (count < 0) {
        m_checkState = CheckFailed;
        return;
    }
    qCDebug(plenoraTrace) << "There are " << count << " packages to install";
    m_checkState = count > 0 ? UpdatesAvailable : UpToDate;
    QSettings().setValue(QStringLiteral("updater/updatesFound"), count > 0);
}

int LaunchUpdaterFeature::countPackagesToInstall(const QByteArray& answer,
                                                 const PackageRegistry& installed, QString* why)
{
    return updateanswer::countPackagesToInstall(answer, installed, why);
}

bool LaunchUpdaterFeature::isPackageToInstall(const utils::XMLElement& package,
                                              const PackageRegistry& installed)
{
    return updateanswer::isPackageToInstall(package, installed);
}
