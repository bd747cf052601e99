#include "audio/devicecallthread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// A gate a call waits at until the test opens it.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(DeviceCallThreadTest, CallsRunOnTheirOwnThreadAndTheirFailuresComeBack)
{
    DeviceCallThread thread;
    std::thread::id ranOn;
    EXPECT_TRUE(thread.run([&] { ranOn = std::this_thread::get_id(); }, 5000));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_THROW(thread.run([] { throw std::runtime_error("refused"); }, 5000), std::runtime_error);
    int value = 0;
    EXPECT_TRUE(thread.run([&] { value = 7; }, 5000));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(thread.isSpent());
}

// A call that never returns within its limit: the caller gets false, the thread is spent and
// takes no other call, and its last task runs once the call returns, after it.
TEST(DeviceCallThreadTest, ACallPastItsLimitLeavesTheThreadToItself)
{
    auto gate = std::make_shared<Gate>();
    auto order = std::make_shared<std::vector<int>>();
    std::promise<void> lastRan;
    {
        DeviceCallThread thread;
        EXPECT_FALSE(thread.run(
            [gate, order] {
                gate->wait();
                order->push_back(1);
            },
            50));
        EXPECT_TRUE(thread.isSpent());
        bool ran = false;
        EXPECT_FALSE(thread.run([&] { ran = true; }, 5000));
        EXPECT_FALSE(ran);
        thread.giveUp([order, &lastRan] {
            order->push_back(2);
            lastRan.set_value();
        });
    }
    std::future<void> last = lastRan.get_future();
    EXPECT_EQ(last.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the last task waits for the call under way";
    gate->release();
    ASSERT_EQ(last.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(*order, (std::vector<int>{1, 2}));
}

} // namespace
