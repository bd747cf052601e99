/*
 * Checks the WAV reader by building files byte by byte in memory and decoding them. Small helpers
 * write little-endian fields, format bodies and samples, and wav() joins them into a RIFF file,
 * which can be malformed on purpose. WavFile reads from a stream or by name from a file system,
 * and its constructor throws WavFileException when the input is unusable. The tests compare
 * decoded floats with known values, and error messages with the expected reason.
 */
#include "utils/wavfile.h"

#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "filesystem/ramfilesystem.h"

#include <gtest/gtest.h>

#include <cmath>

using filesystem::MemoryStream;
using utils::WavFile;
using utils::WavFileException;

namespace {

// A RIFF chunk to be written: a four-character id, the content, and optionally a false size.
struct Chunk
{
    QByteArray id;
    QByteArray body;
    // Being 64 bits wide, this can hold 0xFFFFFFFF as a real size without it being taken for -1.
    qint64 declaredSize = -1; // -1: the body's size
};

// Writes the lowest bytes of the value, least significant first: le(0x400000, 3) gives 00 00 40.
QByteArray le(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
    return out;
}

// Builds the 16-byte format body. The block size follows from the other fields, 2 * 16 / 8 = 4
// bytes for 16-bit stereo, unless blockAlign is given to write one that disagrees with them.
QByteArray fmtBody(int tag, int channels, int rate, int bits, int blockAlign = -1)
{
    const int block = blockAlign < 0 ? channels * bits / 8 : blockAlign;
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * block, 4) + le(block, 2) +
           le(bits, 2);
}

// Appends the extension to the basic format body. The 22 counts the bytes after the size field: 2
// for the bits, 4 for the channel mask, and 16 for the subformat, whose first two bytes carry the
// real format tag. The explicit length 14 is needed because the literal contains zero bytes.
QByteArray extensibleFmt(int subTag, int channels, int bits)
{
    return fmtBody(0xFFFE, channels, 48000, bits) + le(22, 2) + le(bits, 2) + le(3, 4) +
           le(subTag, 2) +
           QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
}

QByteArray wav(const std::vector<Chunk>& chunks, const char* riff = "RIFF",
               const char* wave = "WAVE")
{
    QByteArray body = wave;
    for (const Chunk& c : chunks) {
        body += c.id + le(quint64(c.declaredSize < 0 ? c.body.size() : c.declaredSize), 4) + c.body;
        // RIFF chunks start at even offsets, so an odd body gets a pad byte that its size leaves
        // out: "abc" declares 3 bytes and takes up 4. A chunk with a false size is written without
        // padding.
        if (c.body.size() % 2 && c.declaredSize < 0)
            body += '\0';
    }
    // The size field counts what follows it, including the WAVE tag, so it is 8 less than the
    // file's length.
    return riff + le(body.size(), 4) + body;
}

QByteArray pcm16(std::initializer_list<int> samples)
{
    QByteArray out;
    // Negative samples are stored in two's complement: -32768 becomes 0x8000, written as 00 80.
    for (int s : samples)
        out += le(quint16(qint16(s)), 2);
    return out;
}

// Stores the bit pattern of each float unchanged, so decoding has to give exactly the same values.
QByteArray float32(std::initializer_list<float> samples)
{
    QByteArray out;
    for (float s : samples)
        out += le(std::bit_cast<quint32>(s), 4);
    return out;
}

TEST(WavFile, DecodesGeneratedFilesToInterleavedFloats)
{
    struct Case
    {
        const char* what;
        QByteArray file;
        int channels, rate, bits;
        std::vector<float> samples;
    };
    // Integer samples are scaled to the range from -1 up to just below 1: 16384 / 32768 = 0.5.
    // 8-bit samples are unsigned around 128, so 0xC0 gives (192 - 128) / 128 = 0.5. 24-bit samples
    // are signed, so 0xC00000 is -0.5. Three 16-bit samples in stereo make one whole frame, and
    // the third is dropped.
    const Case cases[] = {
        {"16-bit stereo",
         wav({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", pcm16({0, 16384, -32768, 32767})}}),
         2,
         44100,
         16,
         {0.0f, 0.5f, -1.0f, 32767 / 32768.0f}},
        {"16-bit mono, odd chunk before the data",
         wav({{"LIST", "abc"},
              {"fmt ", fmtBody(1, 1, 22050, 16)},
              {"data", pcm16({-16384, 8192})}}),
         1,
         22050,
         16,
         {-0.5f, 0.25f}},
        {"float stereo",
         wav({{"fmt ", fmtBody(3, 2, 48000, 32)}, {"data", float32({0.25f, -0.75f})}}),
         2,
         48000,
         32,
         {0.25f, -0.75f}},
        {"extensible float mono",
         wav({{"fmt ", extensibleFmt(3, 1, 32)}, {"data", float32({1.0f, -0.125f})}}),
         1,
         48000,
         32,
         {1.0f, -0.125f}},
        {"8-bit",
         wav({{"fmt ", fmtBody(1, 1, 8000, 8)}, {"data", QByteArray("\x80\x00\xc0", 3)}}),
         1,
         8000,
         8,
         {0.0f, -1.0f, 0.5f}},
        {"24-bit",
         wav({{"fmt ", fmtBody(1, 1, 96000, 24)}, {"data", le(0x400000, 3) + le(0xC00000, 3)}}),
         1,
         96000,
         24,
         {0.5f, -0.5f}},
        {"trailing half frame ignored",
         wav({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", pcm16({1000, -1000, 5})}}),
         2,
         44100,
         16,
         {1000 / 32768.0f, -1000 / 32768.0f}},
        {"empty data", wav({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", ""}}), 2, 44100, 16, {}},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.file, false);
        const WavFile file(stream);
        EXPECT_EQ(file.getNbChannels(), c.channels) << c.what;
        EXPECT_EQ(file.getSampleRate(), c.rate) << c.what;
        EXPECT_EQ(file.getBitsPerSample(), c.bits) << c.what;
        // The length counts frames, not samples: four stereo samples make 2. A mismatch stops the
        // test here, before the loop reads beyond the decoded data.
        ASSERT_EQ(file.getLength(), qint64(c.samples.size()) / c.channels) << c.what;
        for (size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_FLOAT_EQ(file.getFloatDataPointer()[i], c.samples[i]) << c.what << " #" << i;
    }
}

TEST(WavFile, ReadsAFileWrittenIntoTheInMemoryFileSystem)
{
    // A second of a 441 Hz sine, stereo, as the start-up sound is stored.
    QByteArray data;
    for (int i = 0; i < 44100; ++i) {
        // One period is 44100 / 441 = 100 frames, so the crest is at frame 25. The right channel
        // is the left one negated, which shows up swapped or merged channels.
        const int s = int(std::lround(16000 * std::sin(2 * M_PI * 441 * i / 44100.0)));
        data += pcm16({s, -s});
    }
    const QByteArray bytes = wav({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", data}});
    filesystem::RAMFileSystem ram;
    filesystem::FileHandle* h = nullptr;
    ASSERT_TRUE(ram.open("jingle.wav", &h, filesystem::FileSystem::Write));
    ASSERT_EQ(h->write(bytes), bytes.size());
    // The handle is closed before the file is opened again for reading.
    ram.close(h);

    const WavFile file(&ram, "jingle.wav");
    ASSERT_EQ(file.getLength(), 44100);
    ASSERT_EQ(file.getNbChannels(), 2);
    const float* samples = file.getFloatDataPointer();
    // Samples are interleaved, so frame 25 has its left sample at index 50 and its right one at
    // 51.
    EXPECT_NEAR(samples[2 * 25], 16000 / 32768.0, 1e-4); // the crest, a quarter period in
    EXPECT_FLOAT_EQ(samples[2 * 25 + 1], -samples[2 * 25]);
    EXPECT_THROW(WavFile(&ram, "missing.wav"), WavFileException);
    EXPECT_THROW(WavFile(nullptr, "jingle.wav"), WavFileException);
    EXPECT_EQ(WavFile().getFloatDataPointer(), nullptr);
}

TEST(WavFile, RejectsMalformedHeaders)
{
    const QByteArray fmt = fmtBody(1, 2, 44100, 16);
    // The whole file is 52 bytes: 12 for the RIFF header, 24 for the format chunk and 16 for the
    // data chunk.
    const QByteArray good = wav({{"fmt ", fmt}, {"data", pcm16({1, 2, 3, 4})}});
    // Each file is paired with a part of the message it must cause, so a rejection for another
    // reason fails too. The last case keeps the 12-byte RIFF header, the 8-byte chunk header and
    // 10 of the 16 format bytes.
    const struct
    {
        const char* what;
        QByteArray file;
        const char* reason;
    } cases[] = {
        {"empty", QByteArray(), "not a RIFF"},
        {"short", QByteArray("RIFF\x04\x00", 6), "not a RIFF"},
        {"not RIFF", wav({{"fmt ", fmt}}, "RIFX"), "not a RIFF"},
        {"not WAVE", wav({{"fmt ", fmt}}, "RIFF", "AVI "), "not a RIFF"},
        {"no chunks", wav({}), "no data"},
        {"no data", wav({{"fmt ", fmt}}), "no data"},
        {"data first", wav({{"data", pcm16({1, 2})}, {"fmt ", fmt}}), "before the format"},
        {"short fmt", wav({{"fmt ", fmt.left(14)}, {"data", ""}}), "too short"},
        {"two fmt", wav({{"fmt ", fmt}, {"fmt ", fmt}, {"data", ""}}), "two format"},
        {"compressed", wav({{"fmt ", fmtBody(2, 2, 44100, 4, 2048)}, {"data", ""}}),
         "not supported"},
        {"no channels", wav({{"fmt ", fmtBody(1, 0, 44100, 16, 0)}, {"data", ""}}), "channels"},
        {"too many channels", wav({{"fmt ", fmtBody(1, 9, 44100, 16)}, {"data", ""}}), "channels"},
        {"zero rate", wav({{"fmt ", fmtBody(1, 2, 0, 16)}, {"data", ""}}), "sample rate"},
        {"12 bits", wav({{"fmt ", fmtBody(1, 1, 44100, 12, 2)}, {"data", ""}}), "bits"},
        {"16-bit float", wav({{"fmt ", fmtBody(3, 1, 44100, 16)}, {"data", ""}}), "bits"},
        {"block mismatch", wav({{"fmt ", fmtBody(1, 2, 44100, 16, 3)}, {"data", ""}}), "block"},
        {"short extensible", wav({{"fmt ", fmtBody(0xFFFE, 1, 44100, 16)}, {"data", ""}}),
         "too short"},
        {"truncated data", good.left(good.size() - 2), "past the end"},
        {"huge data size", wav({{"fmt ", fmt}, {"data", pcm16({1, 2}), 0xFFFFFFFF}}),
         "past the end"},
        {"huge chunk", wav({{"junk", "", 0xFFFFFFF0}, {"fmt ", fmt}, {"data", ""}}),
         "past the end"},
        {"fmt cut off", good.left(12 + 8 + 10), "past the end"},
    };
    for (const auto& c : cases) {
        MemoryStream stream(c.file, false);
        try {
            WavFile file(stream);
            // Reached only when the constructor accepted the malformed file.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const WavFileException& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
    // Every cut of a good file is rejected: the data chunk then runs past the end.
    for (qsizetype n = 0; n < good.size(); ++n) {
        MemoryStream stream(good.left(n), false);
        // The braces matter: WavFile(stream) as a statement of its own would declare a new
        // variable called stream instead of reading this one.
        EXPECT_THROW(WavFile{stream}, WavFileException) << n;
    }
}

} // namespace
