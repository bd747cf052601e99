#include "audio/streamstallwatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr int StallMs = 2000;

// The rule on one stream, at a given time after the last thing that happened to it.
TEST(StreamStallWatchTest, OnlyAStartedStreamThatAskedForNothingWithinTheLimitIsCutOff)
{
    struct Case
    {
        const char* what;
        bool started;
        bool stopped;
        bool inside;          // a callback is serving at the check
        std::int64_t askedAt; // the last buffer asked for (or the start), ms; < 0: none
        std::int64_t checkAt; // ms
        bool cut;
    };
    const Case cases[] = {
        {"not started", false, false, false, -1, 10 * StallMs, false},
        {"serving for long", true, false, true, 0, 10 * StallMs, false},
        {"served recently", true, false, false, 5000, 5000 + StallMs - 1, false},
        {"stalled", true, false, false, 5000, 5000 + StallMs, true},
        {"never asked since its start", true, false, false, -1, StallMs, true},
        {"started just now", true, false, false, -1, StallMs - 1, false},
        {"stopped on purpose", true, true, false, 0, 10 * StallMs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamStallWatch watch;
        if (c.started)
            watch.start(0);
        if (c.askedAt >= 0) {
            ASSERT_TRUE(watch.enter());
            watch.leave(c.askedAt, true);
        }
        if (c.inside)
            ASSERT_TRUE(watch.enter());
        if (c.stopped)
            watch.stop();
        EXPECT_EQ(watch.cutOffIfStalled(c.checkAt, StallMs), c.cut);
        EXPECT_EQ(watch.isCutOff(), c.cut);
        if (c.inside)
            watch.leave(c.checkAt, true);
        // A stream cut off is never served again; one kept still is.
        EXPECT_EQ(watch.enter(), !c.cut);
    }
}

// An error report is not a buffer asked for: a stream that only reports errors stalls.
TEST(StreamStallWatchTest, AnErrorReportDoesNotCountAsAsking)
{
    StreamStallWatch watch;
    watch.start(0);
    ASSERT_TRUE(watch.enter());
    watch.leave(StallMs, false);
    EXPECT_TRUE(watch.cutOffIfStalled(StallMs, StallMs));
}

// A callback that comes and goes between the look at the time and the cut keeps the stream: the
// cut never lands while a callback is inside, and once it has landed no callback gets in. The
// callbacks here leave the time untouched, so that only the count of entries tells them apart.
TEST(StreamStallWatchTest, TheCutOffRacesNoCallback)
{
    for (int round = 0; round < 200; ++round) {
        StreamStallWatch watch;
        watch.start(0);
        std::atomic<bool> cut{false};
        std::atomic<int> servedAfterCut{0};
        std::thread audio([&] {
            for (int i = 0; i < 2000; ++i) {
                if (!watch.enter())
                    break;
                // A buffer being served: the cut must not have landed.
                if (cut.load())
                    ++servedAfterCut;
                watch.leave(0, false);
            }
        });
        while (!watch.cutOffIfStalled(10 * StallMs, StallMs))
            std::this_thread::yield();
        cut = true;
        audio.join();
        EXPECT_EQ(servedAfterCut, 0);
        EXPECT_FALSE(watch.enter());
    }
}

} // namespace
