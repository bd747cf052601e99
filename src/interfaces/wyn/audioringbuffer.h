#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Frame ring for one producer and one consumer: stores planar float channels, hands out
// interleaved 32-bit float or signed 16-bit samples. Allocates only at construction.
class AudioRingBuffer
{
public:
    // channels 1..8; sampleWidth the default width for fetch (2 or 4); capacity in frames;
    // clip: clamp samples to -1..1 when fetching as float (16-bit fetches always clamp).
    AudioRingBuffer(int channels, int sampleWidth, int capacityFrames, bool clip);
    ~AudioRingBuffer();

    AudioRingBuffer(const AudioRingBuffer&) = delete;
    AudioRingBuffer& operator=(const AudioRingBuffer&) = delete;

    int channels() const { return m_channels; }
    int capacity() const { return m_capacity; }
    // Frames held.
    int size() const;
    int freeFrames() const { return m_capacity - size(); }

    // Appends up to frames frames of planar[channel][i]; returns the frames stored (fewer when
    // the ring fills up).
    int store(const float* const* planar, int frames);
    // Takes up to frames frames into dst, interleaved, as 32-bit float (width 4) or signed
    // 16-bit (width 2); returns the frames taken (0 for another width).
    int fetch(void* dst, int frames, int sampleWidth);
    int fetch(void* dst, int frames) { return fetch(dst, frames, m_sampleWidth); }
    // Moves every frame of other (as many as fit) to the end of this ring; returns the frames
    // moved. Both rings must have the same channel count (0 moved otherwise).
    int push_back(AudioRingBuffer& other);
    void clear();

private:
    int m_channels;
    int m_sampleWidth;
    int m_capacity;
    bool m_clip;
    std::unique_ptr<float[]> m_data; // interleaved frames
    std::atomic<std::int64_t> m_read{0};
    std::atomic<std::int64_t> m_write{0};
};
