/*
 * Passes interleaved float frames from one writing thread to one reading thread without a lock.
 * The write and read positions are running frame counts that are reduced modulo the capacity only
 * when a slot is addressed. Storing advances the first, fetching advances the second, and each
 * side publishes its position after touching the samples.
 */
#include "wyn/audioringbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The buffer size is computed from the clamped members, so channels and capacity must be declared
// before the data.
AudioRingBuffer::AudioRingBuffer(int channels, int sampleWidth, int capacityFrames, bool clip)
    : m_channels(std::clamp(channels, 1, 8)), m_sampleWidth(sampleWidth == 2 ? 2 : 4),
      m_capacity(std::max(1, capacityFrames)), m_clip(clip),
      m_data(std::make_unique<float[]>(static_cast<std::size_t>(m_capacity) * m_channels))
{
}

AudioRingBuffer::~AudioRingBuffer() = default;

int AudioRingBuffer::size() const
{
    // Positions 1030 and 1000 mean 30 frames, wrapped or not; a full buffer differs from an empty
    // one without a spare slot.
    return static_cast<int>(m_write.load(std::memory_order_acquire) -
                            m_read.load(std::memory_order_acquire));
}

int AudioRingBuffer::store(const float* const* planar, int frames)
{
    if (!planar || frames <= 0)
        return 0;
    const std::int64_t write = m_write.load(std::memory_order_relaxed);
    const int n = std::min(frames, m_capacity - size());
    for (int i = 0; i < n; ++i) {
        // With capacity 1024 and two channels, position 1030 lands in slot 6, at float 12.
        float* frame = &m_data[static_cast<std::size_t>((write + i) % m_capacity) * m_channels];
        for (int c = 0; c < m_channels; ++c)
            frame[c] = planar[c] ? planar[c][i] : 0.0f;
    }
    // Release order makes the samples visible before the new position; otherwise the reader could
    // fetch slots not yet filled.
    m_write.store(write + n, std::memory_order_release);
    return n;
}

int AudioRingBuffer::fetch(void* dst, int frames, int sampleWidth)
{
    if (!dst || frames <= 0 || (sampleWidth != 2 && sampleWidth != 4))
        return 0;
    const std::int64_t read = m_read.load(std::memory_order_relaxed);
    const int n = std::min(frames, size());
    for (int i = 0; i < n; ++i) {
        const float* frame =
            &m_data[static_cast<std::size_t>((read + i) % m_capacity) * m_channels];
        for (int c = 0; c < m_channels; ++c) {
            float v = frame[c];
            // Clamping lets NaN through, and converting it to an integer is undefined.
            if (std::isnan(v))
                v = 0.0f;
            const std::size_t at = static_cast<std::size_t>(i) * m_channels + c;
            if (sampleWidth == 4) {
                static_cast<float*>(dst)[at] = m_clip ? std::clamp(v, -1.0f, 1.0f) : v;
            } else {
                // Clamped even when clipping is off, since the result must fit 16 bits: 0.5
                // becomes 16384, -1 becomes -32767.
                const float scaled = std::round(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
                static_cast<std::int16_t*>(dst)[at] = static_cast<std::int16_t>(scaled);
            }
        }
    }
    // Slots are given back only after copying, so the writer can't overwrite them meanwhile.
    m_read.store(read + n, std::memory_order_release);
    return n;
}

// Acts as the reader of the other buffer and the writer of this one, so the caller must hold both
// roles. Frames that don't fit stay in the source.
int AudioRingBuffer::push_back(AudioRingBuffer& other)
{
    if (&other == this || other.m_channels != m_channels)
        return 0;
    const int n = std::min(other.size(), freeFrames());
    const std::int64_t write = m_write.load(std::memory_order_relaxed);
    const std::int64_t read = other.m_read.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        const float* src =
            &other.m_data[static_cast<std::size_t>((read + i) % other.m_capacity) * m_channels];
        float* to = &m_data[static_cast<std::size_t>((write + i) % m_capacity) * m_channels];
        std::memcpy(to, src, sizeof(float) * m_channels);
    }
    other.m_read.store(read + n, std::memory_order_release);
    m_write.store(write + n, std::memory_order_release);
    return n;
}

void AudioRingBuffer::clear()
{
    // Drops the content by moving the read position, which makes this a reader-side call.
    m_read.store(m_write.load(std::memory_order_acquire), std::memory_order_release);
}
