#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Play, pause, stop, loops, metronome and speed trainer.
class TransportFeature : public KillerFeature
{
    Q_OBJECT
public:
    TransportFeature();
    ~TransportFeature() override;
};
