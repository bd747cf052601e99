#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The reduced tracks view.
class ReduceTracksViewFeature : public KillerFeature
{
    Q_OBJECT
public:
    ReduceTracksViewFeature();
    ~ReduceTracksViewFeature() override;
};
