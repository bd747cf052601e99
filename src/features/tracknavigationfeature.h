#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Moving between tracks.
class TrackNavigationFeature : public KillerFeature
{
    Q_OBJECT
public:
    TrackNavigationFeature();
    ~TrackNavigationFeature() override;
};
