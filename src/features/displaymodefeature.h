#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Display modes of the score view.
class DisplayModeFeature : public KillerFeature
{
    Q_OBJECT
public:
    DisplayModeFeature();
    ~DisplayModeFeature() override;
};
