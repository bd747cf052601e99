/*
 * Runs calls one at a time on a detached thread while the caller waits with a time limit. The two
 * meet only in Shared, under its mutex: run() leaves a call and takes a ticket, the thread runs
 * the call unlocked, raises done and signals. A timeout marks the object spent, after which run()
 * refuses further calls.
 */
#include "audio/devicecallthread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

struct DeviceCallThread::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> call; // waiting to run
    std::function<void()> last;
    std::exception_ptr failure;
    std::uint64_t asked = 0; // calls handed over
    std::uint64_t done = 0;  // calls returned
    bool spent = false;
    bool over = false; // giveUp() or the destructor: run last, then end
};

DeviceCallThread::DeviceCallThread() : m_shared(std::make_shared<Shared>())
{
    // The thread holds its own reference to Shared, so a call under way can still finish after
    // this object is gone.
    std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return shared->call || shared->over; });
            // Looked at before over, so a call already handed over runs ahead of last.
            if (shared->call) {
                std::function<void()> call = std::move(shared->call);
                // A moved-from std::function has an unspecified value, and the wait above needs it
                // empty.
                shared->call = nullptr;
                lock.unlock();
                std::exception_ptr failure;
                try {
                    call();
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                shared->failure = failure;
                ++shared->done;
                shared->changed.notify_all();
                continue;
            }
            // Runs unlocked and outside the try, so last must not throw: an exception leaving the
            // thread would end the program.
            std::function<void()> last = std::move(shared->last);
            lock.unlock();
            if (last)
                last();
            return;
        }
    }).detach();
}

DeviceCallThread::~DeviceCallThread()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->over = true;
    m_shared->changed.notify_all();
}

bool DeviceCallThread::run(std::function<void()> call, int limitMs)
{
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->spent || m_shared->over)
        return false;
    m_shared->call = std::move(call);
    const std::uint64_t ticket = ++m_shared->asked;
    m_shared->changed.notify_all();
    if (!m_shared->changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                                    [&] { return m_shared->done >= ticket; })) {
        // The call may still be running after this return, so whatever it uses must outlive run().
        m_shared->spent = true;
        return false;
    }
    if (std::exception_ptr failure = std::exchange(m_shared->failure, nullptr))
        std::rethrow_exception(failure);
    return true;
}

bool DeviceCallThread::isSpent() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->spent;
}

void DeviceCallThread::giveUp(std::function<void()> last)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->last = std::move(last);
    m_shared->over = true;
    m_shared->changed.notify_all();
}
