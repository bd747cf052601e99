#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The audio configuration dialog.
class AudioConfigurationFeature : public KillerFeature
{
    Q_OBJECT
public:
    AudioConfigurationFeature();
    ~AudioConfigurationFeature() override;
};
