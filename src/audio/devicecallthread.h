#pragma once

#include <functional>
#include <memory>

// A thread of its own for the calls into one sound-system client, so that a call that never
// returns (a sound server that stopped answering) holds up that thread and not its caller. The
// caller waits for each call at most a time limit; a call that has not returned by then goes on
// alone, and the thread is spent: it finishes that call, then runs its last task (closing and
// deleting the client) and ends. A thread whose call never returns stays for good, which is why
// the owner bounds how many it gives up.
//
// Threads: run() and giveUp() are called on one thread (the GUI thread); the calls and the last
// task run on this object's thread.
class DeviceCallThread
{
public:
    DeviceCallThread();
    // Runs the last task given to giveUp() (none: nothing) after the call under way, and lets the
    // thread end; does not wait for a call that has not returned.
    ~DeviceCallThread();

    DeviceCallThread(const DeviceCallThread&) = delete;
    DeviceCallThread& operator=(const DeviceCallThread&) = delete;

    // Runs call on the thread and waits for it at most limitMs. True when it returned in time
    // (an exception it threw is thrown here); false when it did not, or when the thread is spent.
    bool run(std::function<void()> call, int limitMs);
    // True once a call has outlasted its limit.
    bool isSpent() const;
    // Leaves the thread to itself: last runs once the call under way (if any) has returned, then
    // the thread ends. This object may be destroyed at once.
    void giveUp(std::function<void()> last);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
