#pragma once

#include "utils/wavfile.h"
#include "wyn/audiofeeder.h"

#include <atomic>
#include <cstdint>

// Plays a WAV file held in memory once, as a feeder at 44100 Hz: the start-up jingle. The
// file's samples are handed out as they are, without resampling.
class Wavfeeder : public wyn::AudioFeeder
{
    Q_OBJECT

public:
    static constexpr const char* JinglePath = ":/jingle.wav";

    // Reads and decodes the whole file (a resource or a file path). A file that cannot be read
    // or decoded is logged and leaves a feeder that ends at its first request. GUI thread.
    explicit Wavfeeder(const QString& path = QString::fromLatin1(JinglePath));
    ~Wavfeeder() override;

    // Fills both channels with the next frames; the block that reaches the file's end is padded
    // with silence. Answers frames, or 0 at the end or once stopped. Audio thread.
    int operator()(float** channels, int channelCount, int frames) override;
    bool songEnded() const override { return false; }
    // Clears the stopped flag; the position is kept. Any thread.
    void play() override;
    // The next request answers 0. Any thread.
    void stop() override;
    void fadeout() override {}
    std::int64_t currentPosInSample() const override { return m_position.load(); }

    // The file's length in frames (0 when it could not be read).
    std::int64_t length() const { return m_file.getLength(); }

private:
    std::atomic<bool> m_stopped{false};
    std::atomic<std::int64_t> m_position{0};
    utils::WavFile m_file;
};
