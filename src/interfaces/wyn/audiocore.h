#pragma once

#include <atomic>

namespace wyn {

// Audio settings shared by the engine's feeders.
class AudioCore
{
public:
    static AudioCore& getInstance();
    // Frames per device buffer (1024 by default); values outside 16..16384 are ignored.
    void setBuffersSize(int frames);
    int buffersSize() const { return m_buffersSize.load(); }

private:
    AudioCore() = default;
    std::atomic<int> m_buffersSize{1024};
};

} // namespace wyn
