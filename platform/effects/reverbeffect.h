#pragma once

#include "effects/devirozoeffect.h"

#include <array>
#include <vector>

namespace devirozo {

// Stereo room reverb (parallel damped combs into series all-passes, per channel):
// mix (0), room size (1), damping (2), width (3). Buffers are sized at construction.
class ReverbEffect : public DevirozoEffect
{
public:
    ReverbEffect(std::string effectId, float defaultMix, float defaultSize);

    enum Parameter
    {
        Mix,
        RoomSize,
        Damping,
        Width,
        ParameterCount
    };

    void reset() override;

protected:
    void process(float* left, float* right, int frames) override;

private:
    struct Comb
    {
        std::vector<float> buffer;
        int index = 0;
        float store = 0.0f;
    };
    struct AllPass
    {
        std::vector<float> buffer;
        int index = 0;
    };
    static constexpr int kCombs = 8;
    static constexpr int kAllPasses = 4;

    std::array<Comb, kCombs> m_combs[2];
    std::array<AllPass, kAllPasses> m_allPasses[2];
};

} // namespace devirozo
