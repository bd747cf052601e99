#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include "online/libraryendpoints.h"
#include "online/packageregistry.h"
#include "online/updateanswer.h"
#include "online/updaterlauncher.h"
#include "utils/xmlelement.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

class QNetworkAccessManager;

// Update check results and the updater launch.
class LaunchUpdaterFeature : public KillerFeature
{
    Q_OBJECT
public:
    // Check states.
    enum
    {
        NotChecked = 0,
        Checking = 1,
        UpToDate = 2,
        UpdatesAvailable = 3,
        CheckFailed = 4
    };

    // Reads the settings, fills the installed packages from the "updater" folder of the program
    // folder (the executable's folder by default) and sends a check when one is due.
    explicit LaunchUpdaterFeature(const FeatureServices& services);
    LaunchUpdaterFeature(const FeatureServices& services, const QDir& programFolder);
    ~LaunchUpdaterFeature() override;

    // Whether an automatic check is due (frequency 0 never; otherwise when `now` is not before
    // `nextCheck`), and when the one after it falls: a day (frequency 1), seven days (2) or a
    // month (any other value) after now.
    static bool isCheckDue(int frequency, const QDateTime& nextCheck, const QDateTime& now);
    static QDateTime nextCheckAfter(int frequency, const QDateTime& now);

    // The update check's request and its body for `userId` and `platform`.
    static QNetworkRequest checkRequest(const QUrl& service);
    static QByteArray checkBody(const QString& userId, const QString& platform);

    // Replaces how the updater is started and how the user is asked (tests).
    void setLauncher(std::unique_ptr<UpdaterLauncher> launcher);
    const QDir& programFolder() const { return m_programFolder; }

    // Result of this run's update check: 2 none found, 3 packages to install, 4 failed.
    int checkState() const { return m_checkState; }
    void setCheckState(int state) { m_checkState = state; }
    // Whether an update check has found packages to install ("updater/updatesFound").
    static bool updatesFound();

    PackageRegistry& installedPackages() { return m_installedPackages; }

    // Ends a check with the update service's answer: a network error or an answer that is not
    // well-formed XML fails the check and leaves "updater/updatesFound" as it was; otherwise the
    // state and the setting say whether any package is to be installed.
    void finishCheck(const QByteArray& answer, bool networkError);

    // Larger answers are abandoned while they arrive and fail the check.
    static constexpr qsizetype MaxAnswerSize = updateanswer::MaxAnswerSize;

    // The number of "Package" elements of the answer that are to be installed, or -1 (with the
    // reason in `why` and the log) when the answer is larger than MaxAnswerSize, not well-formed
    // XML or nested too deep to be an update answer.
    static int countPackagesToInstall(const QByteArray& answer, const PackageRegistry& installed,
                                      QString* why = nullptr);
    // A package is to be installed when every package it depends on is installed at the
    // revision it asks for and it is not already installed with the same footprint.
    static bool isPackageToInstall(const utils::XMLElement& package,
                                   const PackageRegistry& installed);

public slots:
    void actionTriggered() {}
    // Starts the configured updater after the user confirms and the documents are saved, then
    // closes the window; without one, tells the user to update through the package manager.
    void launchZEDirizod();
    // Sends the check to the update service (nothing while one runs).
    void checkNewVersions();
    // The menu command: offers the updater when the last check found updates, says so when it
    // found none, and otherwise asks the update service and answers when the check ends.
    void updateCommandTriggered();

private slots:
    void slotReadyRead();
    void slotFinished();
    void slotError(QNetworkReply::NetworkError code);

private:
    // Adds a piece of the answer as it arrives; past MaxAnswerSize, drops it and aborts the reply.
    void appendAnswer(const QByteArray& data);

    // Tells the user the result of the check that ends now (the menu command asked for it).
    void reportCheck();

    int m_checkState = NotChecked;
    bool m_reportCheck = false;
    PackageRegistry m_installedPackages;
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_error = false;
    bool m_answerTooLarge = false;
    QByteArray m_buffer;
    QString m_userId;
    QString m_platform = LibraryEndpoints::platformName();
    int m_checkFrequency = 2;
    QDateTime m_nextCheck;
    QDir m_programFolder;
    std::unique_ptr<UpdaterLauncher> m_launcher;
};
