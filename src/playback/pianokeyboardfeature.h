#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The instrument panel.
class PianoKeyboardFeature : public KillerFeature
{
    Q_OBJECT
public:
    PianoKeyboardFeature();
    ~PianoKeyboardFeature() override;
};
