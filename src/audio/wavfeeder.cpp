/*
 * Decodes a WAV file in the constructor, then copies its samples to the left and right outputs on
 * request. The decoded data stays unchanged from then on, so playback shares just two atomics
 * between threads: the stop flag and the read position. Nothing rewinds the position, so play()
 * resumes after stop() but does not restart a file that has ended.
 */
#include "audio/wavfeeder.h"

#include "filesystem/filehandle.h"
#include "filesystem/ramfilesystem.h"
#include "kv/core.h"
#include "utils/wavfileexception.h"

#include <QFile>

#include <algorithm>

namespace {
const QString MemoryName = QStringLiteral("jingle.wav");
} // namespace

Wavfeeder::Wavfeeder(const QString& path) : wyn::AudioFeeder(QStringLiteral("JingleFeeder"))
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        kv::Core::instance().writeToLog(
            QStringLiteral("[AudioLayer] Cannot read %1 : %2").arg(path, file.errorString()));
        return;
    }
    // The decoder takes a filesystem and a name, so the bytes QFile read, from a resource too, are
    // offered under a made-up name.
    filesystem::RAMFileSystem memory;
    memory.setFileData(MemoryName, file.readAll());
    try {
        m_file = utils::WavFile(&memory, MemoryName);
    } catch (const utils::WavFileException& error) {
        kv::Core::instance().writeToLog(QStringLiteral("[AudioLayer] Cannot decode %1 : %2")
                                            .arg(path, QString::fromStdString(error.what())));
    }
}

Wavfeeder::~Wavfeeder() = default;

int Wavfeeder::operator()(float** channels, int channelCount, int frames)
{
    const std::int64_t length = m_file.getLength();
    std::int64_t position = m_position.load(std::memory_order_relaxed);
    if (m_stopped.load(std::memory_order_relaxed) || position >= length || frames <= 0 ||
        !channels || channelCount < 2)
        return 0;
    const float* samples = m_file.getFloatDataPointer();
    const int stride = m_file.getNbChannels();
    // A mono file has one sample per frame, which goes to both sides.
    const int second = stride >= 2 ? 1 : 0;
    float* left = channels[0];
    float* right = channels[1];
    // With 100 frames left and 256 asked for, 100 are copied, 156 zeroed and 256 answered; the
    // next call answers 0.
    const int available = static_cast<int>(std::min<std::int64_t>(frames, length - position));
    for (int i = 0; i < available; ++i, ++position) {
        const float* frame = samples + position * stride;
        left[i] = frame[0];
        right[i] = frame[second];
    }
    std::fill(left + available, left + frames, 0.0f);
    std::fill(right + available, right + frames, 0.0f);
    m_position.store(position, std::memory_order_relaxed);
    return frames;
}

void Wavfeeder::play()
{
    m_stopped = false;
}

void Wavfeeder::stop()
{
    m_stopped = true;
}
