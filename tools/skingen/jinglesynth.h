#pragma once

#include <QByteArray>

// The start-up jingle: a short phrase of plucked guitar strings over a soft pad, rendered
// as a RIFF WAVE file (PCM, 16 bits, stereo, 44100 Hz, 293312 frames, about 6.65 s).
class JingleSynth
{
public:
    static constexpr int sampleRate = 44100;
    static constexpr int frameCount = 293312;
    // The loudness of the whole jingle, as the RMS of its samples (full scale 1).
    static constexpr double TargetRms = 0.026;

    static QByteArray render();
};
