/*
 * Keeps one shared core, built on first use; out-of-range buffer sizes leave the old one.
 */
#include "wyn/audiocore.h"

namespace wyn {

AudioCore& AudioCore::getInstance()
{
    static AudioCore core;
    return core;
}

void AudioCore::setBuffersSize(int frames)
{
    if (frames >= 16 && frames <= 16384)
        m_buffersSize.store(frames);
}

} // namespace wyn
