#pragma once

#include "audio/midimessage.h"
#include "audio/midiportsystem.h"

#include <QList>
#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// The MIDI dispatcher: sends queued messages on up to four output ports at their due times. Its
// clock runs from a base message time: a message is due when the time elapsed since the clock
// (re)started plus the base time reaches its time. The dispatcher waits at most 175 ms at a time
// and looks again; a due or overdue message is sent at once and becomes the new base.
//
// Threads: enqueue() from any thread (the audio thread among them: it never waits for a send);
// port operations on the GUI thread; the sends on the dispatcher's own thread, or in the caller
// of scheduleStep() when the dispatcher was built without a thread (tests).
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

    // Base time t, the clock restarts at the next message, no program remembered.
    void resetTimes(int t);
    void enqueue(const QList<MidiMessage>& messages);
    void sendNow(const MidiMessage& message);
    // One step of the dispatcher at the clock's present time: sends the first due messages, or
    // answers the milliseconds to wait for them (0 when it sent or the queue is empty).
    int scheduleStep();
    int queued() const;

private:
    int scheduleLocked();
    void dispatchDueLocked();
    void sendLocked(const MidiMessage& message);
    void run();
    std::int64_t now() const;

    int m_baseTime = 0;
    std::array<std::unique_ptr<MidiPortSink>, Ports> m_ports;
    std::array<int, Ports> m_devices;
    std::array<int, Ports * 16> m_lastProgram;
    bool m_restart = true;
    std::deque<MidiMessage> m_queue;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::unique_ptr<MidiPortSystem> m_system;
    std::shared_ptr<const MidiClock> m_clock;
    std::int64_t m_clockStart = 0;
    std::thread m_thread;
};
