#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Keyboard commands of the transport actions. The window looks it up to forward the events of
// the transport actions; it is not inserted into the registry, so the lookup yields null.
class KeyboardInputFeature : public KillerFeature
{
    Q_OBJECT
public:
    KeyboardInputFeature();
    ~KeyboardInputFeature() override;
};
