#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Display modes of the score view.
class DisplayModeFeature : public KillerFeature
{
    Q_OBJECT
public:
    DisplayModeFeature();
    ~DisplayModeFeature() override;
};
