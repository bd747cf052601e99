#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The track properties dialog.
class TrackPropertiesFeature : public KillerFeature
{
    Q_OBJECT
public:
    TrackPropertiesFeature();
    ~TrackPropertiesFeature() override;
};
