/*
 * Checks a WAVE feeder the way playback drives it: a caller asks for fixed-size blocks of frames
 * and gets them in separate left and right buffers until the answer is 0. Puller makes the
 * requests and holds the last block, decodedJingle() supplies the samples to compare with, and
 * pcmWave() builds small files whose values are known beforehand. The tests run a file to its end,
 * stop and resume it, and try one-channel and unreadable input.
 */
#include "audio/wavfeeder.h"

#include "filesystem/filehandle.h"
#include "filesystem/ramfilesystem.h"
#include "utils/wavfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

namespace {

// Pulls blocks of frames from a feeder into planar buffers, as the audio callback does.
struct Puller
{
    // Both buffers start at 7, outside the usual -1 to 1 of samples, so frames the feeder leaves
    // unwritten cannot pass for silence.
    explicit Puller(int frames) : left(frames, 7.0f), right(frames, 7.0f) {}
    int pull(wyn::AudioFeeder& feeder)
    {
        float* channels[2] = {left.data(), right.data()};
        return feeder(channels, 2, int(left.size()));
    }
    std::vector<float> left, right;
};

// Decodes the file apart from the feeder, through an in-memory copy. The open is checked with
// EXPECT because ASSERT needs a function that returns void.
utils::WavFile decodedJingle()
{
    QFile file(QString::fromLatin1(Wavfeeder::JinglePath));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    filesystem::RAMFileSystem memory;
    memory.setFileData(QStringLiteral("j.wav"), file.readAll());
    return utils::WavFile(&memory, QStringLiteral("j.wav"));
}

TEST(WavfeederTest, TheJinglePlaysItsWholeLengthThenEnds)
{
    const utils::WavFile reference = decodedJingle();
    ASSERT_EQ(reference.getNbChannels(), 2);
    ASSERT_EQ(reference.getSampleRate(), 44100);
    const std::int64_t length = reference.getLength();
    ASSERT_GT(length, 44100);
    // With 44200 frames the last block begins at 43 * 1024 = 44032 and the total served is 44 *
    // 1024 = 45056. A length that divides evenly would make the total expected after the loop one
    // block too large.
    ASSERT_NE(length % 1024, 0) << "the last block must be a partial one";

    Wavfeeder feeder;
    EXPECT_EQ(feeder.objectName(), QStringLiteral("JingleFeeder"));
    EXPECT_EQ(feeder.length(), length);
    Puller puller(1024);
    std::int64_t served = 0;
    const float* samples = reference.getFloatDataPointer();
    int answer = 0;
    while ((answer = puller.pull(feeder)) > 0) {
        ASSERT_EQ(answer, 1024);
        for (int i = 0; i < 1024; ++i, ++served) {
            const bool inFile = served < length;
            ASSERT_EQ(puller.left[i], inFile ? samples[2 * served] : 0.0f) << served;
            ASSERT_EQ(puller.right[i], inFile ? samples[2 * served + 1] : 0.0f) << served;
        }
        ASSERT_EQ(feeder.currentPosInSample(), std::min(served, length));
    }
    EXPECT_EQ(served, (length / 1024 + 1) * 1024);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(puller.pull(feeder), 0);
}

TEST(WavfeederTest, StopEndsAtTheNextRequestAndPlayResumes)
{
    Wavfeeder feeder;
    Puller puller(1000);
    ASSERT_EQ(puller.pull(feeder), 1000);
    feeder.stop();
    EXPECT_EQ(puller.pull(feeder), 0);
    // Stopping keeps the position, so play() goes on from frame 1000 and not from the start.
    EXPECT_EQ(feeder.currentPosInSample(), 1000);
    feeder.play();
    EXPECT_EQ(puller.pull(feeder), 1000);
    EXPECT_EQ(feeder.currentPosInSample(), 2000);
}

// A 16-bit PCM WAVE file of the given channel count and samples.
QByteArray pcmWave(int channels, const std::vector<qint16>& samples)
{
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray data;
    for (qint16 s : samples)
        data += le16(quint16(s));
    QByteArray fmt = le16(1) + le16(quint16(channels)) + le32(44100) +
                     le32(44100u * 2u * quint32(channels)) + le16(quint16(2 * channels)) + le16(16);
    // The RIFF size leaves out its own eight leading bytes. Three mono samples give 4 + 24 + 14 =
    // 42 in a file of 50 bytes.
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(quint32(fmt.size())) + fmt +
                      QByteArray("data") + le32(quint32(data.size())) + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

TEST(WavfeederTest, AOneChannelFilePlaysOnBothChannels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mono.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pcmWave(1, {16384, -16384, 8192}));
    file.close();

    Wavfeeder feeder(path);
    ASSERT_EQ(feeder.length(), 3);
    Puller puller(4);
    ASSERT_EQ(puller.pull(feeder), 4);
    // 16384 is half of 32768, hence 0.5. The fourth frame lies past the end of the file and comes
    // out as zero.
    EXPECT_EQ(puller.left, (std::vector<float>{0.5f, -0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(puller.right, puller.left);
    EXPECT_EQ(puller.pull(feeder), 0);
}

TEST(WavfeederTest, AnUnreadableFileEndsAtOnce)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.wav"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The tags are there but no whole chunk follows. The other path of the loop is not created at
    // all.
    file.write("RIFF????WAVEnothing");
    file.close();
    for (const QString& path : {broken, dir.filePath(QStringLiteral("missing.wav"))}) {
        Wavfeeder feeder(path);
        EXPECT_EQ(feeder.length(), 0);
        Puller puller(64);
        EXPECT_EQ(puller.pull(feeder), 0);
    }
}

} // namespace
