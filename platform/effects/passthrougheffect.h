#pragma once

#include "effects/devirozoeffect.h"

namespace devirozo {

// A model whose sound is not modelled: it keeps its parameters and passes the audio unchanged.
class PassThroughEffect : public DevirozoEffect
{
public:
    using DevirozoEffect::DevirozoEffect;

protected:
    void process(float*, float*, int) override {}
};

} // namespace devirozo
