#pragma once

#include "kv/effect.h"

#include <array>
#include <functional>
#include <memory>

namespace kv {

// The four effect stages of the master output. The reverb stage may be empty; the volume and
// pan stage shows the master track's automations (master volume 256, pan 257).
class Mastering
{
public:
    enum Stage : int
    {
        Limiter = 0,
        Reverb = 1,
        Equalizer = 2,
        VolumePan = 3
    };
    static constexpr int StageCount = 4;

    explicit Mastering(std::function<void()> changed = {});

    // The effect of a stage, or null.
    Effect* effect(int stage) const;
    // Replaces a stage (null empties it). False for a bad stage.
    bool setEffect(int stage, std::unique_ptr<Effect> effect);

private:
    std::array<std::unique_ptr<Effect>, StageCount> m_stages;
    std::function<void()> m_changed;
};

} // namespace kv
