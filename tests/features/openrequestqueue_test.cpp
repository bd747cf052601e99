// The one line of what the program is asked to open: nothing is dropped, requests are opened one
// at a time in the order they came, also those that come while one is being opened or while
// the window loads a document of its own accord; and the line goes on by itself, without
// polling, once that load ends.
#include "features/openrequestqueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// Runs the event loop until `done` holds or the time is up.
bool spinUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Opens requests the way loading a score does: it runs events while it opens.
struct Opener
{
    QStringList opened;
    int depth = 0;
    int deepest = 0;

    OpenRequestQueue::Request request(const QString& name)
    {
        return {name, [this, name] { open(name); }};
    }
    void open(const QString& name)
    {
        ++depth;
        deepest = std::max(deepest, depth);
        opened << name;
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
    }
};

TEST(OpenRequestQueueTest, RequestsThatComeWhileOneOpensWaitTheirTurn)
{
    Opener opener;
    OpenRequestQueue queue;
    // Asked while "a" opens: from the event loop, and straight into openPending as a later
    // instance's message and a drop do.
    QTimer::singleShot(5, [&] {
        queue.enqueue(opener.request("b"));
        queue.openPendingLater();
    });
    QTimer::singleShot(10, [&] {
        queue.enqueue(opener.request("c"));
        EXPECT_EQ(queue.pending(), (QStringList{"b", "c"}));
        EXPECT_FALSE(queue.isIdle());
        queue.openPending();
    });
    EXPECT_TRUE(queue.isIdle());
    queue.enqueue(opener.request("a"));
    queue.openPending();
    EXPECT_EQ(opener.opened, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(opener.deepest, 1) << "one request is opened at a time";
    EXPECT_TRUE(queue.isIdle());
}

// A load the window runs of its own accord (a score opened at once, while nothing waited) holds
// the line; its end lets it go on, in the order asked.
TEST(OpenRequestQueueTest, WhileTheWindowIsBusyRequestsWaitAndFollowItsEnd)
{
    Opener opener;
    bool busy = true;
    OpenRequestQueue queue([&] { return busy; });
    queue.enqueue(opener.request("a"));
    queue.enqueue(opener.request("b"));
    queue.openPending();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(queue.pending(), (QStringList{"a", "b"}));
    // Nothing looks again by itself: the line waits for the load's end.
    QTimer::singleShot(50, [&] { busy = false; });
    EXPECT_FALSE(spinUntil([&] { return !opener.opened.isEmpty(); }, 300));
    queue.openPendingLater();
    ASSERT_TRUE(spinUntil([&] { return opener.opened.size() == 2; }));
    EXPECT_EQ(opener.opened, (QStringList{"a", "b"}));
}

TEST(OpenRequestQueueTest, OpeningLaterLeavesTheCallerAtOnceAndClearingDropsTheRest)
{
    Opener opener;
    OpenRequestQueue queue;
    queue.enqueue(opener.request("a"));
    queue.openPendingLater();
    queue.openPendingLater();
    EXPECT_TRUE(opener.opened.isEmpty()) << "the caller (a later instance's answer) does not wait";
    ASSERT_TRUE(spinUntil([&] { return !opener.opened.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.opened, QStringList{"a"});

    // The window closes while "b" opens: "c" is dropped, "b" ends.
    QTimer::singleShot(5, [&] { queue.clear(); });
    queue.enqueue(opener.request("b"));
    queue.enqueue(opener.request("c"));
    queue.openPending();
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.opened, (QStringList{"a", "b"}));
    EXPECT_TRUE(queue.isIdle());
}

} // namespace
