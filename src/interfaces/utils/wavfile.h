#pragma once

#include "utils/wavfileexception.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace filesystem {
class FileHandle;
class FileSystem;
} // namespace filesystem

namespace utils {

// A RIFF WAVE file decoded into interleaved float samples in [-1, 1]. Reads integer PCM of 8, 16,
// 24 or 32 bits and IEEE floats of 32 or 64 bits, plain or in the extensible header, with 1 to 8
// channels. A file that is not such a WAVE file, or whose chunks run past its end, throws
// WavFileException; nothing is read past the data.
class WavFile
{
public:
    static constexpr int MaxChannels = 8;
    static constexpr std::int64_t MaxDataSize = std::int64_t(256) << 20;

    // An empty file: no frames, no channels.
    WavFile() = default;
    // Decodes the file name of the file system.
    WavFile(filesystem::FileSystem* fileSystem, const QString& name);
    // Decodes from the handle's start to its end.
    explicit WavFile(filesystem::FileHandle& handle);

    // Length in frames (one sample per channel).
    std::int64_t getLength() const { return m_frames; }
    int getNbChannels() const { return m_channels; }
    int getSampleRate() const { return m_sampleRate; }
    // Bits per sample of the stored file.
    int getBitsPerSample() const { return m_bits; }
    // getLength() * getNbChannels() interleaved samples; null for an empty file.
    const float* getFloatDataPointer() const
    {
        return m_samples.empty() ? nullptr : m_samples.data();
    }

private:
    void decode(filesystem::FileHandle& handle);

    std::vector<float> m_samples;
    std::int64_t m_frames = 0;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bits = 0;
};

} // namespace utils
