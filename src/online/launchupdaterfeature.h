#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"
#include "online/packageregistry.h"
#include "utils/xmlelement.h"

#include <QByteArray>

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

    LaunchUpdaterFeature();
    ~LaunchUpdaterFeature() override;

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

    // The number of "Package" elements of the answer that are to be installed, or -1 when the
    // answer is not well-formed XML.
    static int countPackagesToInstall(const QByteArray& answer, const PackageRegistry& installed);
    // A package is to be installed when every package it depends on is installed at the
    // revision it asks for and it is not already installed with the same footprint.
    static bool isPackageToInstall(const utils::XMLElement& package,
                                   const PackageRegistry& installed);

private:
    int m_checkState = NotChecked;
    PackageRegistry m_installedPackages;
};
