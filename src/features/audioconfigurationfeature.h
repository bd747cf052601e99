#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The audio configuration dialog.
class AudioConfigurationFeature : public KillerFeature
{
    Q_OBJECT
public:
    AudioConfigurationFeature();
    ~AudioConfigurationFeature() override;
};
