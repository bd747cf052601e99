#pragma once

#include <QByteArray>

// The start-up jingle: a short phrase of plucked guitar strings over a soft pad, rendered
// as a RIFF WAVE file (PCM, 16 bits, stereo, 44100 Hz, 293312 frames, about 6.65 s).
class JingleSynth
{
public:
    static constexpr int sampleRate = 44100;
    static constexpr int frameCount = 293312;

    static QByteArray render();
};
