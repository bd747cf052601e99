#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Keyboard commands of the transport actions. The window looks it up to forward the events of
// the transport actions; it is not inserted into the registry, so the lookup yields null.
class KeyboardInputFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit KeyboardInputFeature(const FeatureServices& services);
    ~KeyboardInputFeature() override;
};
