#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The reduced tracks view.
class ReduceTracksViewFeature : public KillerFeature
{
    Q_OBJECT
public:
    ReduceTracksViewFeature();
    ~ReduceTracksViewFeature() override;
};
