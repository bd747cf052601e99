#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Update check results and the updater launch.
class LaunchUpdaterFeature : public KillerFeature
{
    Q_OBJECT
public:
    LaunchUpdaterFeature();
    ~LaunchUpdaterFeature() override;

    // Result of this run's update check: 2 none found, 3 packages to install, 4 failed.
    int checkState() const { return m_checkState; }
    void setCheckState(int state) { m_checkState = state; }
    // Whether an update check has found packages to install ("updater/updatesFound").
    static bool updatesFound();

private:
    int m_checkState = 0;
};
