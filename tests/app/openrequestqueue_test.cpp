// The queue of what the program is asked to open from outside: nothing is dropped, requests are
// opened one at a time in the order they came, also those that come while one is being opened
// or while the window is busy loading.
#include "app/openrequestqueue.h"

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

// An opener that runs events while it opens, as loading a score does.
struct Opener
{
    QStringList opened;
    int depth = 0;
    int deepest = 0;

    void open(const QString& request)
    {
        ++depth;
        deepest = std::max(deepest, depth);
        opened << request;
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
    }
};

TEST(OpenRequestQueueTest, RequestsThatComeWhileOneOpensWaitTheirTurn)
{
    Opener opener;
    OpenRequestQueue queue([&](const QString& r) { opener.open(r); }, {});
    // Handed over while "a" opens: from the event loop, and straight into openPending as a later
    // instance's message does.
    QTimer::singleShot(5, [&] {
        queue.enqueue(QStringLiteral("b"));
        queue.openPendingLater();
    });
    QTimer::singleShot(10, [&] {
        queue.enqueue(QStringLiteral("c"));
        queue.openPending();
    });
    queue.enqueue(QStringLiteral("a"));
    queue.openPending();
    EXPECT_EQ(opener.opened, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(opener.deepest, 1) << "one request is opened at a time";
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST(OpenRequestQueueTest, WhileTheWindowIsBusyRequestsWaitAndAreOpenedAfterwards)
{
    Opener opener;
    bool busy = true;
    OpenRequestQueue queue([&](const QString& r) { opener.open(r); }, [&] { return busy; });
    queue.enqueue(QStringLiteral("a"));
    queue.enqueue(QStringLiteral("b"));
    queue.openPending();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(queue.pending(), (QStringList{"a", "b"}));
    // The load the window was busy with ends: the queue goes on by itself.
    QTimer::singleShot(3 * OpenRequestQueue::RetryMs, [&] { busy = false; });
    ASSERT_TRUE(spinUntil([&] { return opener.opened.size() == 2; }));
    EXPECT_EQ(opener.opened, (QStringList{"a", "b"}));
}

TEST(OpenRequestQueueTest, OpeningLaterLeavesTheCallerAtOnce)
{
    Opener opener;
    OpenRequestQueue queue([&](const QString& r) { opener.open(r); }, {});
    queue.enqueue(QStringLiteral("a"));
    queue.openPendingLater();
    queue.openPendingLater();
    EXPECT_TRUE(opener.opened.isEmpty()) << "the caller (a later instance's answer) does not wait";
    ASSERT_TRUE(spinUntil([&] { return !opener.opened.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.opened, QStringList{"a"});
}

} // namespace
