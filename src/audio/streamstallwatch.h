#pragma once

#include <atomic>
#include <cstdint>

// The rule that finds a running stream dead: one that has asked for no buffer for a while, though
// its device layer still calls it running. The watch also cuts the stream's callbacks off from
// their receiver, without a race: once cutOffIfStalled() has answered true, no enter() answers
// true again, and while a callback is inside (between enter() and leave()) the stream is never
// cut off.
//
// Times are milliseconds of one steady clock, given by the caller.
class StreamStallWatch
{
public:
    // GUI thread: the stream starts (or starts again) at nowMs: it has that long to ask.
    void start(std::int64_t nowMs);
    // GUI thread: the stream was stopped on purpose; a stopped stream never stalls.
    void stop();
    // Audio thread: a callback of the stream begins. False when the stream has been cut off: the
    // callback must leave the receiver alone (and not call leave()).
    bool enter();
    // Audio thread: the callback that entered ends at nowMs; served: it was a buffer (not an
    // error report), which counts as the stream asking.
    void leave(std::int64_t nowMs, bool served);
    // GUI thread: cuts the stream off when it has been started, is not stopped, no callback is
    // inside, and it has asked for no buffer since stallMs before nowMs. True when it cut it off.
    bool cutOffIfStalled(std::int64_t nowMs, int stallMs);
    // GUI thread: cuts the stream off whatever its state. A callback inside runs to its leave().
    void cutOff();
    bool isCutOff() const;

protected:
    // Called by cutOffIfStalled between its look at the stream and the cut: a test lets a
    // callback in there.
    virtual void betweenLookAndCut() {}

private:
    // The low bit: a callback is inside; the next: cut off; the rest counts the callbacks that
    // entered, so that a callback that came and went between the look at the time and the cut
    // makes the cut fail.
    static constexpr std::uint64_t Inside = 1;
    static constexpr std::uint64_t CutOff = 2;
    static constexpr std::uint64_t OneEntry = 4;

    std::atomic<std::uint64_t> m_state{0};
    std::atomic<std::int64_t> m_lastAskedMs{0};
    std::atomic<bool> m_running{false};
};
