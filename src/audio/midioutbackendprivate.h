#pragma once

#include "audio/midimessage.h"
#include "audio/midiportsystem.h"

#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The MIDI dispatcher: sends queued messages on up to four output ports at their due times. Its
// clock runs from a base message time: a message is due when the time elapsed since the clock
// (re)started plus the base time reaches its time. The dispatcher waits at most 175 ms at a time
// and looks again; a due or overdue message is sent at once and becomes the new base.
//
// Threads: enqueue() and resetTimes() from any thread, the audio thread among them. They only
// append to the inbox, whose lock is held for an append or for the dispatcher's swap and never
// while a port is written, so they never wait for a send. Port operations and sendNow() run on the
// GUI thread and wait for a send in progress. The sends run on the dispatcher's own thread, or in
// the caller of scheduleStep() when the dispatcher was built without a thread (tests). Lock order:
// the dispatch lock, then the inbox lock.
class MidiOutBackendPrivate
{
public:
    static constexpr int Ports = 4;
    static constexpr int MaxTimedWaitMs = 175;

    // clock: null for the steady clock. threaded: false leaves dispatching to scheduleStep().
    explicit MidiOutBackendPrivate(std::unique_ptr<MidiPortSystem> system,
                                   std::shared_ptr<const MidiClock> clock = nullptr,
                                   bool threaded = true);
    ~MidiOutBackendPrivate();

    MidiOutBackendPrivate(const MidiOutBackendPrivate&) = delete;
    MidiOutBackendPrivate& operator=(const MidiOutBackendPrivate&) = delete;

    // Closes every port, sets the port's device (-1: none) and opens every port again; false
    // when a port with a device could not be opened.
    bool setPortDevice(int port, int device);
    // The device of an open port; -1 when the port is closed.
    int portDeviceIndex(int port) const;
    bool openPorts();
    void closePorts();
    // "NullDevice" for -1, an unknown device or a failure.
    QString portName(int device);
    QList<int> deviceList();

    // Base time t, the clock restarts at the next message, no program remembered. Takes effect
    // before the dispatcher sends anything more. Any thread; never waits for a send.
    void resetTimes(int t);
    // Any thread; never waits for a send.
    void enqueue(const QList<MidiMessage>& messages);
    void sendNow(const MidiMessage& message);
    // One step of the dispatcher at the clock's present time: sends the first due messages, or
    // answers the milliseconds to wait for them (0 when it sent or the queue is empty).
    int scheduleStep();
    // Messages enqueued and not yet sent or dropped. Any thread.
    int queued() const { return m_queued.load(); }

private:
    // What enqueue() and resetTimes() leave for the dispatcher, taken over in one swap.
    struct Inbox
    {
        std::vector<MidiMessage> messages;
        bool reset = false;
        int resetTime = 0;
    };
    // stepLocked()'s answer when nothing is queued.
    static constexpr int Idle = -1;

    void takeInboxLocked();
    int stepLocked();
    void dispatchDueLocked();
    void sendLocked(const MidiMessage& message);
    bool openPortsLocked();
    void run();
    std::int64_t now() const;

    // Under m_inboxMutex: the producers' side.
    std::mutex m_inboxMutex;
    std::condition_variable m_wake;
    Inbox m_inbox;
    bool m_quit = false;
    std::atomic<int> m_queued{0};

    // Under m_dispatchMutex: the dispatcher's side, ports and sends.
    mutable std::mutex m_dispatchMutex;
    Inbox m_taken;
    std::deque<MidiMessage> m_queue;
    int m_baseTime = 0;
    std::array<std::unique_ptr<MidiPortSink>, Ports> m_ports;
    std::array<int, Ports> m_devices;
    std::array<int, Ports * 16> m_lastProgram;
    bool m_restart = true;
    std::int64_t m_clockStart = 0;

    std::unique_ptr<MidiPortSystem> m_system;
    std::shared_ptr<const MidiClock> m_clock;
    std::thread m_thread;
};
