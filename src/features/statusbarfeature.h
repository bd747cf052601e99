#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The status bar.
class StatusBarFeature : public KillerFeature
{
    Q_OBJECT
public:
    StatusBarFeature();
    ~StatusBarFeature() override;
};
