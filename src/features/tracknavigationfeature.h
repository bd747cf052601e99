#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Moving between tracks.
class TrackNavigationFeature : public KillerFeature
{
    Q_OBJECT
public:
    TrackNavigationFeature();
    ~TrackNavigationFeature() override;
};
