#pragma once

namespace wyn {

// The engine's sample cache. The synth keeps its SoundFont in memory once, so there is nothing
// to trim; optimizeMemory() is kept for callers that ask.
class WavCache
{
public:
    void optimizeMemory() { ++m_requests; }
    int optimizeRequests() const { return m_requests; }

private:
    int m_requests = 0;
};

} // namespace wyn
