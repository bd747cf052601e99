#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The track properties dialog.
class TrackPropertiesFeature : public KillerFeature
{
    Q_OBJECT
public:
    TrackPropertiesFeature();
    ~TrackPropertiesFeature() override;
};
