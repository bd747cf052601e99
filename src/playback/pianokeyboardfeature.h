#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The instrument panel.
class PianoKeyboardFeature : public KillerFeature
{
    Q_OBJECT
public:
    PianoKeyboardFeature();
    ~PianoKeyboardFeature() override;
};
