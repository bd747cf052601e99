#pragma once

#include <memory>

class DevirozoEffect;

namespace wyn {

// The master section: equaliser, reverb, volume-and-pan and limiter, applied in that order to
// the sum of the stems. Stage numbers: 0 limiter, 1 reverb, 2 equaliser, 3 volume-and-pan.
class Master
{
public:
    Master();
    ~Master();

    // Parameter 0 volume, 1 pan (normalised).
    DevirozoEffect* getVolumeAndPan() const { return m_volumeAndPan.get(); }
    DevirozoEffect* getLimiter() const { return m_limiter.get(); }
    DevirozoEffect* getReverb() const { return m_reverb.get(); }
    DevirozoEffect* getEqualizer() const { return m_equalizer.get(); }
    // Stage 0..3 as numbered above; null outside.
    DevirozoEffect* stage(int index) const;
    static constexpr int kStageCount = 4;

    // Audio thread.
    void process(float* left, float* right, int frames);
    void reset();

private:
    std::unique_ptr<DevirozoEffect> m_limiter;
    std::unique_ptr<DevirozoEffect> m_reverb;
    std::unique_ptr<DevirozoEffect> m_equalizer;
    std::unique_ptr<DevirozoEffect> m_volumeAndPan;
};

} // namespace wyn
