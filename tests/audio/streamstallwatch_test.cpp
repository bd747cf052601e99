#include "audio/streamstallwatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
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

// A watch whose audio thread is let in between the look at the stream and the cut.
class GatedWatch : public StreamStallWatch
{
public:
    std::function<void()> between;

protected:
    void betweenLookAndCut() override
    {
        if (between)
            between();
    }
};

// A callback that comes in between the look at the stream and the cut keeps the stream, whether
// it has left again or is still serving: the cut never lands while a callback is inside, nor
// over one that came and went. Once the cut has landed no callback gets in. The callbacks leave
// the time untouched (an error report), so that only the count of entries tells them apart.
TEST(StreamStallWatchTest, TheCutOffRacesNoCallback)
{
    const struct
    {
        const char* what;
        bool leaves; // before the cut is tried
    } cases[] = {
        {"a callback came and went", true},
        {"a callback is serving", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GatedWatch watch;
        watch.start(0);
        std::promise<void> letIn;
        std::promise<bool> entered;
        std::promise<void> letOut;
        std::thread audio([&] {
            letIn.get_future().wait();
            const bool in = watch.enter();
            if (in && c.leaves)
                watch.leave(0, false);
            entered.set_value(in);
            if (in && !c.leaves) {
                letOut.get_future().wait();
                watch.leave(0, false);
            }
        });
        std::future<bool> in = entered.get_future();
        bool looked = false;
        watch.between = [&] {
            looked = true;
            letIn.set_value();
            in.wait();
        };
        EXPECT_FALSE(watch.cutOffIfStalled(10 * StallMs, StallMs));
        watch.between = nullptr;
        if (!looked)
            letIn.set_value();
        EXPECT_TRUE(looked) << "the stalled stream was not looked at";
        EXPECT_TRUE(in.get());
        EXPECT_FALSE(watch.isCutOff());
        if (!c.leaves) {
            EXPECT_FALSE(watch.cutOffIfStalled(10 * StallMs, StallMs)) << "cut while inside";
            letOut.set_value();
        }
        audio.join();
        // Nothing came in since: the stream, stalled all along, is cut off now, for good.
        EXPECT_TRUE(watch.cutOffIfStalled(10 * StallMs, StallMs));
        EXPECT_FALSE(watch.enter());
    }
}

} // namespace
