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

    // Starts (true) or stops (false) playback of the attached view's document.
    void switchPlayPause(bool play);
};
