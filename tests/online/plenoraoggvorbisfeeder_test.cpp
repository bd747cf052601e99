#include "online/plenoraoggvorbisfeeder.h"

#include "online/oggfixtures.h"
#include "online/previewserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

using oggfixtures::Decoded;

namespace {

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Everything the feeder tells its view, in order.
struct Events
{
    explicit Events(PlenoraOggVorbisFeeder& feeder)
    {
        QObject::connect(&feeder, &PlenoraOggVorbisFeeder::playbackStarted,
                         [this](const QString& id) { log << "started:" + id; });
        QObject::connect(&feeder, &PlenoraOggVorbisFeeder::downloadCompleted,
                         [this](const QString& id) { log << "completed:" + id; });
        QObject::connect(&feeder, &PlenoraOggVorbisFeeder::downloadError,
                         [this](QNetworkReply::NetworkError) { log << "error"; });
        QObject::connect(&feeder, &PlenoraOggVorbisFeeder::loadingProgress,
                         [this](const QString& id, int) { ++progress[id]; });
    }
    bool has(const QString& entry) const { return log.contains(entry); }
    QStringList log;
    QHash<QString, int> progress;
};

// Pulls blocks as the audio callback does until the feeder answers 0 (or maxFrames).
Decoded pullAll(PlenoraOggVorbisFeeder& feeder, int block, qint64 maxFrames = 10'000'000)
{
    Decoded out;
    std::vector<float> left(block), right(block);
    while (qint64(out.left.size()) < maxFrames) {
        float* channels[2] = {left.data(), right.data()};
        const int n = feeder(channels, 2, block);
        if (n <= 0)
            break;
        EXPECT_LE(n, block);
        out.left.insert(out.left.end(), left.begin(), left.begin() + n);
        out.right.insert(out.right.end(), right.begin(), right.begin() + n);
    }
    return out;
}

void expectSameFrames(const Decoded& actual, const Decoded& reference)
{
    ASSERT_EQ(actual.left.size(), reference.left.size());
    for (size_t i = 0; i < reference.left.size(); ++i) {
        ASSERT_EQ(actual.left[i], reference.left[i]) << "frame " << i;
        ASSERT_EQ(actual.right[i], reference.right[i]) << "frame " << i;
    }
}

// The frames without the silent ones a dry download inserts.
Decoded withoutSilence(const Decoded& frames)
{
    Decoded out;
    for (size_t i = 0; i < frames.left.size(); ++i) {
        if (frames.left[i] != 0.0f || frames.right[i] != 0.0f) {
            out.left.push_back(frames.left[i]);
            out.right.push_back(frames.right[i]);
        }
    }
    return out;
}

int risingZeroCrossings(const std::vector<float>& samples, size_t from, size_t to)
{
    int count = 0;
    for (size_t i = from + 1; i < to && i < samples.size(); ++i)
        count += samples[i - 1] < 0.0f && samples[i] >= 0.0f ? 1 : 0;
    return count;
}

const QByteArray& shortTone()
{
    static const QByteArray file = oggfixtures::encodeTone(2, 44100, 2.0, 440.0);
    return file;
}

const QByteArray& longTone()
{
    static const QByteArray file = oggfixtures::encodeTone(2, 44100, 8.0, 440.0);
    return file;
}

struct CompleteCase
{
    int block;
    bool contentLength;
};

class CompleteFile : public ::testing::TestWithParam<CompleteCase>
{
};

// A small file arrives before any rate estimate, decodes when its download finishes and plays
// exactly the frames of a one-go decode, whatever the block size (larger blocks than the play
// buffer's half are served in several parts), with or without a length from the server. A stop
// in the middle answers 0 at once and play() resumes where it stopped.
TEST_P(CompleteFile, PlaysExactlyTheReferenceFrames)
{
    const CompleteCase c = GetParam();
    PreviewServer server({shortTone(), c.contentLength});
    PlenoraOggVorbisFeeder feeder;
    Events events(feeder);
    feeder.startDownload(QStringLiteral("a"), server.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("started:a"); }));
    EXPECT_EQ(events.log, (QStringList{"completed:a", "started:a"}));

    const Decoded reference = oggfixtures::decodeAll(shortTone());
    feeder.play();
    Decoded played = pullAll(feeder, c.block, 30000);
    feeder.stop();
    float dummy[2][16];
    float* channels[2] = {dummy[0], dummy[1]};
    EXPECT_EQ(feeder(channels, 2, 16), 0);
    feeder.play();
    const Decoded rest = pullAll(feeder, c.block);
    played.left.insert(played.left.end(), rest.left.begin(), rest.left.end());
    played.right.insert(played.right.end(), rest.right.begin(), rest.right.end());

    expectSameFrames(played, reference);
    EXPECT_EQ(feeder.currentPosInSample(), qint64(reference.left.size()));
    EXPECT_EQ(feeder(channels, 2, 16), 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, CompleteFile,
                         ::testing::Values(CompleteCase{1024, true}, CompleteCase{333, true},
                                           CompleteCase{2048, true}, CompleteCase{4096, true},
                                           CompleteCase{10000, true}, CompleteCase{1024, false},
                                           CompleteCase{5000, false}));

// A throttled download with a length starts playing before it has finished; an audio thread
// pulling under its own lock while the data still arrives hears the whole file, with silence
// only where the download ran dry.
TEST(PlenoraOggVorbisFeederTest, ThrottledDownloadStartsEarlyAndPlaysToTheEnd)
{
    PreviewServer server({longTone(), true, 1024, 40});
    PlenoraOggVorbisFeeder feeder;
    Events events(feeder);
    std::mutex outputLock;
    std::atomic<bool> pulling{false};
    std::atomic<bool> done{false};
    Decoded played;
    std::thread audio;
    QObject::connect(&feeder, &PlenoraOggVorbisFeeder::playbackStarted, [&] {
        EXPECT_FALSE(events.has("completed:a"));
        {
            std::lock_guard lock(outputLock);
            feeder.play();
        }
        pulling = true;
        audio = std::thread([&] {
            std::vector<float> left(1024), right(1024);
            for (int i = 0; i < 20000; ++i) {
                float* channels[2] = {left.data(), right.data()};
                int n = 0;
                {
                    std::lock_guard lock(outputLock);
                    n = feeder(channels, 2, 1024);
                }
                if (n <= 0)
                    break;
                played.left.insert(played.left.end(), left.begin(), left.begin() + n);
                played.right.insert(played.right.end(), right.begin(), right.begin() + n);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            done = true;
        });
    });
    feeder.startDownload(QStringLiteral("a"), server.url().toString());
    const bool finished = waitUntil([&] { return done.load(); }, 60000);
    if (audio.joinable())
        audio.join();
    ASSERT_TRUE(pulling.load());
    ASSERT_TRUE(finished);
    EXPECT_TRUE(events.has("completed:a"));
    EXPECT_GT(events.progress.value("a"), 1);
    expectSameFrames(withoutSilence(played), withoutSilence(oggfixtures::decodeAll(longTone())));
}

// Without a length from the server, the first time the decoder runs dry the preview ends, and
// stays ended when the rest of the file arrives.
TEST(PlenoraOggVorbisFeederTest, WithoutLengthStopsAtTheFirstDryRun)
{
    PreviewServer server({longTone(), false, 512, 40});
    PlenoraOggVorbisFeeder feeder;
    Events events(feeder);
    feeder.startDownload(QStringLiteral("a"), server.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("started:a"); }));
    feeder.play();
    const Decoded played = pullAll(feeder, 1024);
    EXPECT_FALSE(events.has("completed:a"));
    const size_t total = oggfixtures::decodeAll(longTone()).left.size();
    EXPECT_GT(played.left.size(), 0u);
    EXPECT_LT(played.left.size(), total / 2);
    ASSERT_TRUE(waitUntil([&] { return events.has("completed:a"); }));
    float buffer[2][64];
    float* channels[2] = {buffer[0], buffer[1]};
    EXPECT_EQ(feeder(channels, 2, 64), 0);
}

// A new preview, or an empty id, while a download runs aborts it silently: the old id hears of
// neither completion nor error, and its partial data is never decoded.
TEST(PlenoraOggVorbisFeederTest, NewIdDuringDownloadReportsNothingForTheOldOne)
{
    PreviewServer slow({longTone(), true, 2048, 40});
    PreviewServer fast({shortTone(), true});
    PlenoraOggVorbisFeeder feeder;
    Events events(feeder);

    feeder.startDownload(QStringLiteral("a"), slow.url().toString());
    settle(150);
    feeder.startDownload(QStringLiteral("b"), fast.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("started:b"); }));
    EXPECT_TRUE(waitUntil([&] { return slow.clientsGone() == 1; }));
    settle(200);
    EXPECT_EQ(events.log, (QStringList{"completed:b", "started:b"}));

    events.log.clear();
    feeder.startDownload(QStringLiteral("c"), slow.url().toString());
    settle(150);
    feeder.setId(QString());
    EXPECT_TRUE(waitUntil([&] { return slow.clientsGone() == 2; }));
    settle(700);
    EXPECT_TRUE(events.log.isEmpty()) << events.log.join(' ').toStdString();
    EXPECT_FALSE(feeder.isDownloading());
    EXPECT_TRUE(feeder.id().isEmpty());
}

struct LayoutCase
{
    int channels;
    long rate;
};

class OtherLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

// Mono streams play on both channels and other rates are resampled to 44100 Hz: the tone keeps
// its pitch and the preview its length.
TEST_P(OtherLayouts, PlayAsStereoAt44100)
{
    const LayoutCase c = GetParam();
    const double seconds = 2.0;
    const QByteArray file = oggfixtures::encodeTone(c.channels, c.rate, seconds, 440.0);
    PreviewServer server({file, true});
    PlenoraOggVorbisFeeder feeder;
    Events events(feeder);
    feeder.startDownload(QStringLiteral("a"), server.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("started:a"); }));
    feeder.play();
    const Decoded played = pullAll(feeder, 1024);
    const Decoded reference = oggfixtures::decodeAll(file);

    const double expectedFrames = double(reference.left.size()) * 44100.0 / double(c.rate);
    EXPECT_NEAR(double(played.left.size()), expectedFrames, expectedFrames * 0.002);
    if (c.rate == 44100)
        expectSameFrames(played, reference);
    if (c.channels == 1) {
        EXPECT_EQ(played.left, played.right);
    }

    // Pitch: rising zero crossings over 1.6 s in the middle of the tone.
    const size_t from = 8820, to = 8820 + 70560;
    EXPECT_NEAR(risingZeroCrossings(played.left, from, to), 440.0 * 1.6, 4.0);
    const double rightHz = c.channels == 1 ? 440.0 : 660.0;
    EXPECT_NEAR(risingZeroCrossings(played.right, from, to), rightHz * 1.6, 4.0);
}

INSTANTIATE_TEST_SUITE_P(Streams, OtherLayouts,
                         ::testing::Values(LayoutCase{1, 44100}, LayoutCase{2, 48000},
                                           LayoutCase{1, 22050}, LayoutCase{2, 32000},
                                           LayoutCase{1, 96000}));

struct CapCase
{
    const char* name;
    qint64 extraBytes; // byte cap: the file's size plus this (0: no byte cap)
    int maxMs;
};

class DownloadCap : public ::testing::TestWithParam<CapCase>
{
};

// An endless body (a preview followed by filler that never ends) is cut at the size cap or the
// time cap: the connection is dropped, the download counts as complete and the preview that
// arrived plays to its end.
TEST_P(DownloadCap, CutsAnEndlessBody)
{
    const CapCase c = GetParam();
    PreviewServer server({shortTone(), false, 4096, 10, true});
    PlenoraOggVorbisFeeder feeder;
    const qint64 maxBytes = c.extraBytes > 0 ? shortTone().size() + c.extraBytes
                                             : PlenoraOggVorbisFeeder::kDefaultMaxBytes;
    feeder.setDownloadLimits(maxBytes, c.maxMs);
    Events events(feeder);
    feeder.startDownload(QStringLiteral("a"), server.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("completed:a"); }, 20000));
    EXPECT_FALSE(feeder.isDownloading());
    EXPECT_TRUE(waitUntil([&] { return server.clientsGone() == 1; }));
    EXPECT_LE(feeder.bufferedBytes(), maxBytes);
    const qint64 sentAtCut = server.bytesSent();
    settle(200);
    EXPECT_LE(server.bytesSent() - sentAtCut, 4096 * 2);
    ASSERT_TRUE(waitUntil([&] { return events.has("started:a"); }));
    EXPECT_FALSE(events.has("error"));

    feeder.play();
    expectSameFrames(pullAll(feeder, 1024), oggfixtures::decodeAll(shortTone()));
}

INSTANTIATE_TEST_SUITE_P(Caps, DownloadCap,
                         ::testing::Values(CapCase{"size", 20000, 60000}, CapCase{"time", 0, 800}),
                         [](const auto& info) { return std::string(info.param.name); });

// One feeder serves preview after preview: each decodes from its own start (the previous
// decoder is released first), a file that is not Ogg Vorbis never plays and leaves the next
// preview unharmed, and deleting the feeder with a decoder open and a download running is
// clean.
TEST(PlenoraOggVorbisFeederTest, ReusedFeederDecodesEachPreviewFromItsStart)
{
    const QByteArray mono = oggfixtures::encodeTone(1, 48000, 1.5, 660.0);
    PreviewServer stereoServer({shortTone(), true});
    PreviewServer monoServer({mono, true});
    PreviewServer garbageServer({QByteArray(50000, 'x'), true});
    auto feeder = std::make_unique<PlenoraOggVorbisFeeder>();
    Events events(*feeder);
    const Decoded stereoReference = oggfixtures::decodeAll(shortTone());

    auto playWhole = [&](const QString& id, const QUrl& url) {
        feeder->startDownload(id, url.toString());
        EXPECT_TRUE(waitUntil([&] { return events.has("started:" + id); }));
        feeder->play();
        return pullAll(*feeder, 1024);
    };
    // Stop half-way through the first preview: the next one must not continue its stream.
    feeder->startDownload(QStringLiteral("s1"), stereoServer.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("started:s1"); }));
    feeder->play();
    pullAll(*feeder, 1024, 20000);
    feeder->stop();

    feeder->startDownload(QStringLiteral("g"), garbageServer.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("completed:g"); }));
    settle(50);
    EXPECT_FALSE(events.has("started:g"));
    feeder->play();
    float buffer[2][64];
    float* channels[2] = {buffer[0], buffer[1]};
    EXPECT_LE((*feeder)(channels, 2, 64), 0);
    feeder->stop();

    const Decoded monoPlayed = playWhole(QStringLiteral("m"), monoServer.url());
    EXPECT_NEAR(double(monoPlayed.left.size()),
                double(oggfixtures::decodeAll(mono).left.size()) * 44100.0 / 48000.0, 100.0);
    expectSameFrames(playWhole(QStringLiteral("s2"), stereoServer.url()), stereoReference);
    EXPECT_EQ(feeder->startDecoding(), 0);
    feeder->play();
    expectSameFrames(pullAll(*feeder, 1024), stereoReference);

    PreviewServer slow({longTone(), true, 2048, 40});
    feeder->startDownload(QStringLiteral("x"), slow.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("started:x"); }));
    feeder.reset();
    settle(100);
}

// The feeder emits its signals without holding its locks: a view that answers playbackStarted
// by starting the output is served the first decoded frames at once, and every slot may ask for
// the buffered bytes.
TEST(PlenoraOggVorbisFeederTest, SignalsComeWithoutTheFeederLocksHeld)
{
    PreviewServer server({longTone(), true, 2048, 20});
    PlenoraOggVorbisFeeder feeder;
    Events events(feeder);
    int asked = 0;
    auto ask = [&] { asked += feeder.bufferedBytes() > 0 ? 1 : 0; };
    QObject::connect(&feeder, &PlenoraOggVorbisFeeder::loadingProgress, ask);
    QObject::connect(&feeder, &PlenoraOggVorbisFeeder::downloadCompleted, ask);
    Decoded first;
    QObject::connect(&feeder, &PlenoraOggVorbisFeeder::playbackStarted, [&] {
        ask();
        feeder.play();
        first = pullAll(feeder, 1024, 1024);
    });
    feeder.startDownload(QStringLiteral("a"), server.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("completed:a"); }, 30000));
    EXPECT_GT(asked, 2);
    const Decoded reference = oggfixtures::decodeAll(longTone());
    ASSERT_EQ(first.left.size(), 1024u);
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(first.left[i], reference.left[i]) << "frame " << i;
}

} // namespace

namespace {

// A preview that has arrived whole and still cannot be decoded is reported as an error, never
// as a start that does not come.
TEST(PlenoraOggVorbisFeederTest, UndecodablePreviewSignalsAnError)
{
    const QByteArray& good = shortTone();
    QByteArray flipped = good;
    for (qsizetype i = 0; i < 200 && i < flipped.size(); ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    const struct
    {
        const char* label;
        QByteArray file;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut inside the first header", good.left(40)},
        {"cut inside the setup header", good.left(3000)},
        {"not Ogg", QByteArray(20000, 'x')},
        {"damaged headers", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PreviewServer server({c.file, true});
        PlenoraOggVorbisFeeder feeder;
        Events events(feeder);
        feeder.startDownload(QStringLiteral("a"), server.url().toString());
        ASSERT_TRUE(waitUntil([&] { return events.has("error"); }))
            << qPrintable(events.log.join(QLatin1Char(' ')));
        EXPECT_FALSE(events.has("started:a"));
        feeder.play();
        float dummy[2][16];
        float* channels[2] = {dummy[0], dummy[1]};
        EXPECT_EQ(feeder(channels, 2, 16), 0);
    }
}

// Two streams one after the other in one file (a new serial number for the second) play through
// as the frames of each decoded alone.
TEST(PlenoraOggVorbisFeederTest, ChainedStreamsPlayThrough)
{
    const QByteArray first = oggfixtures::encodeTone(2, 44100, 1.0, 440.0, 1234);
    const QByteArray second = oggfixtures::encodeTone(2, 44100, 1.5, 660.0, 5678);
    Decoded reference = oggfixtures::decodeAll(first);
    const Decoded tail = oggfixtures::decodeAll(second);
    reference.left.insert(reference.left.end(), tail.left.begin(), tail.left.end());
    reference.right.insert(reference.right.end(), tail.right.begin(), tail.right.end());

    PreviewServer server({first + second, true});
    PlenoraOggVorbisFeeder feeder;
    Events events(feeder);
    feeder.startDownload(QStringLiteral("a"), server.url().toString());
    ASSERT_TRUE(waitUntil([&] { return events.has("started:a"); }));
    feeder.play();
    expectSameFrames(pullAll(feeder, 1024), reference);
}

} // namespace
