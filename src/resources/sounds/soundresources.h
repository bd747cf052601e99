#pragma once

#include <QString>

// Compiled-in sounds, registered by linking this library.
class SoundResources
{
public:
    // The start-up jingle: PCM WAVE, 16 bits, stereo, 44100 Hz (made by tools/skingen).
    static QString jinglePath();
};
