#pragma once

namespace devirozo {

// Volume and balance applied to a stereo block, ramped from the previous block's settings so
// that a change never clicks. At pan 0.5 the signal passes unchanged; towards 0 the right
// channel moves into the left (all of it at 0), towards 1 the left moves into the right.
class GainStage
{
public:
    // Audio thread.
    void process(float* left, float* right, int frames, float gain, float pan);
    // The next block starts at these settings without a ramp.
    void jumpTo(float gain, float pan);

private:
    float m_gain = -1.0f; // negative: no block processed yet
    float m_pan = 0.5f;
};

} // namespace devirozo
