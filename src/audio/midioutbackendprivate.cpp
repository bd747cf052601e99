/*
 * Messages gather in an inbox, move in bulk to the dispatcher's queue and leave for the open ports
 * when the time of the front message comes. The queue is not sorted here: it goes out in the order
 * of enqueueing, so producers must enqueue in time order. Methods ending in Locked expect the
 * caller to hold the dispatch mutex. The dispatcher thread loops between waiting on the inbox and
 * taking one step, and a step sends the messages of a single time.
 */
#include "audio/midioutbackendprivate.h"
#include "os/tracelog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Only differences between two readings are used, so a clock that ignores changes of the system
// time fits.
class SteadyClock : public MidiClock
{
public:
    std::int64_t nowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

void dump(const MidiMessage& message)
{
    // The low four bits are the channel: 0x93 gives 0x90, a note-on on channel 3.
    const int type = message.status & 0xF0;
    if (message.hasDataBlock || (type != 0x90 && type != 0x80))
        return;
    qCDebug(plenoraTrace, "MidiMessage port[%d] %d %d ms // %s %d %d %d Canal %d", message.port,
            message.tick, message.time, type == 0x90 ? " NOTE_ON " : " NOTE_OFF ", message.status,
            message.data1, message.data2, message.status & 0x0F);
}

} // namespace

MidiOutBackendPrivate::MidiOutBackendPrivate(std::unique_ptr<MidiPortSystem> system,
                                             std::shared_ptr<const MidiClock> clock, bool threaded)
    : m_system(std::move(system)),
      m_clock(clock ? std::move(clock) : std::make_shared<SteadyClock>())
{
    m_devices.fill(-1);
    m_lastProgram.fill(-1);
    // Started last, because run() uses the arrays filled above as soon as it has a message.
    if (threaded)
        m_thread = std::thread([this] { run(); });
}

MidiOutBackendPrivate::~MidiOutBackendPrivate()
{
    {
        // Setting the flag under the lock keeps run() from missing it between testing its
        // condition and going to sleep.
        std::lock_guard lock(m_inboxMutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    closePorts();
}

std::int64_t MidiOutBackendPrivate::now() const
{
    return m_clock->nowMs();
}

bool MidiOutBackendPrivate::setPortDevice(int port, int device)
{
    if (port < 0 || port >= Ports)
        return false;
    std::lock_guard lock(m_dispatchMutex);
    for (auto& open : m_ports)
        open.reset();
    // Kept even when the opening fails, so a later openPorts() tries this device again.
    m_devices[port] = device;
    return openPortsLocked();
}

int MidiOutBackendPrivate::portDeviceIndex(int port) const
{
    std::lock_guard lock(m_dispatchMutex);
    return port >= 0 && port < Ports && m_ports[port] ? m_devices[port] : -1;
}

bool MidiOutBackendPrivate::openPorts()
{
    std::lock_guard lock(m_dispatchMutex);
    return openPortsLocked();
}

bool MidiOutBackendPrivate::openPortsLocked()
{
    bool opened = true;
    for (int port = 0; port < Ports; ++port) {
        // Ports already open are left alone, so repeated calls only retry the closed ones.
        if (m_devices[port] == -1 || m_ports[port])
            continue;
        try {
            m_ports[port] = m_system->open(m_devices[port]);
        } catch (const MidiPortError&) {
            m_ports[port].reset();
            opened = false;
        }
    }
    return opened;
}

void MidiOutBackendPrivate::closePorts()
{
    std::lock_guard lock(m_dispatchMutex);
    for (auto& port : m_ports)
        port.reset();
}

QString MidiOutBackendPrivate::portName(int device)
{
    const QString none = QStringLiteral("NullDevice");
    try {
        if (device < 0 || device >= m_system->deviceCount())
            return none;
        return m_system->deviceName(device);
    } catch (const MidiPortError&) {
        return none;
    }
}

QList<int> MidiOutBackendPrivate::deviceList()
{
    QList<int> devices;
    try {
        const int count = m_system->deviceCount();
        for (int i = 0; i < count; ++i)
            devices.append(i);
    } catch (const MidiPortError&) {
    }
    return devices;
}

void MidiOutBackendPrivate::resetTimes(int t)
{
    {
        // A second reset before the swap replaces the first. Messages already enqueued stay and
        // are timed from the new base.
        std::lock_guard lock(m_inboxMutex);
        m_inbox.reset = true;
        m_inbox.resetTime = t;
    }
    m_wake.notify_one();
}

void MidiOutBackendPrivate::enqueue(const QList<MidiMessage>& messages)
{
    if (messages.isEmpty())
        return;
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.messages.insert(m_inbox.messages.end(), messages.begin(), messages.end());
        // Counted under the lock, so the swap that takes them comes after the count.
        m_queued.fetch_add(int(messages.size()));
    }
    m_wake.notify_one();
}

void MidiOutBackendPrivate::takeInboxLocked()
{
    {
        // The emptied buffer goes back to the producers with its capacity.
        std::lock_guard lock(m_inboxMutex);
        // m_taken was emptied at the end of the previous call, so the producers get an empty
        // inbox.
        std::swap(m_inbox, m_taken);
    }
    if (m_taken.reset) {
        m_baseTime = m_taken.resetTime;
        // The clock starts at the next step that finds a message, so idle time after a reset does
        // not count as elapsed.
        m_restart = true;
        m_lastProgram.fill(-1);
    }
    m_queue.insert(m_queue.end(), m_taken.messages.begin(), m_taken.messages.end());
    m_taken.messages.clear();
    m_taken.reset = false;
}

void MidiOutBackendPrivate::sendNow(const MidiMessage& message)
{
    dump(message);
    // Bypasses the queue: the message overtakes those still waiting and is not counted in
    // m_queued.
    std::lock_guard lock(m_dispatchMutex);
    // A reset asked for before this message applies to it.
    takeInboxLocked();
    sendLocked(message);
}

int MidiOutBackendPrivate::scheduleStep()
{
    std::lock_guard lock(m_dispatchMutex);
    return std::max(stepLocked(), 0);
}

int MidiOutBackendPrivate::stepLocked()
{
    takeInboxLocked();
    if (m_queue.empty())
        return Idle;
    const std::int64_t present = now();
    if (m_restart) {
        m_restart = false;
        m_clockStart = present;
    }
    // With base time 1000, the clock started at 50000 and now at 50030, a message at 1100 gives
    // 1100 - (30 + 1000) = 70 ms to wait.
    const std::int64_t delay =
        m_queue.front().time - (present - m_clockStart + std::int64_t(m_baseTime));
    // A message further away than one timed wait is waited for in several waits, never sent early.
    if (delay >= 1)
        return int(std::min<std::int64_t>(delay, MaxTimedWaitMs));
    // The base is the message's own time, not the time reached: after one sent 40 ms late, the
    // next still follows at its full distance.
    m_baseTime = m_queue.front().time;
    m_clockStart = present;
    dispatchDueLocked();
    return 0;
}

void MidiOutBackendPrivate::dispatchDueLocked()
{
    if (m_queue.empty())
        return;
    const int due = m_queue.front().time;
    while (!m_queue.empty() && m_queue.front().time == due) {
        const MidiMessage message = m_queue.front();
        m_queue.pop_front();
        dump(message);
        sendLocked(message);
        // Also counted down when sendLocked() drops the message for a closed port, so queued() can
        // return to zero.
        m_queued.fetch_sub(1);
    }
}

void MidiOutBackendPrivate::sendLocked(const MidiMessage& message)
{
    if (message.port < 0 || message.port >= Ports || !m_ports[message.port])
        return;
    MidiPortSink& sink = *m_ports[message.port];
    try {
        if ((message.status & 0xF0) == 0xC0) {
            // One entry per port and channel: port 2 with status 0xC5 uses 2 * 16 + 5 = 37. A
            // program equal to the remembered one is not sent again.
            int& last = m_lastProgram[message.port * 16 + (message.status & 0x0F)];
            if (last == message.data1)
                return;
            last = message.data1;
            const unsigned char bytes[] = {message.status, message.data1};
            sink.send(bytes, 2);
        } else if (message.hasDataBlock) {
            if (message.dataBlock && !message.dataBlock->empty())
                sink.send(message.dataBlock->data(), message.dataBlock->size());
        } else {
            const unsigned char bytes[] = {message.status, message.data1, message.data2};
            sink.send(bytes, 3);
        }
    } catch (const MidiPortError&) {
        // A device that fails while sending loses the message; nothing reaches the user.
    }
}

void MidiOutBackendPrivate::run()
{
    // Idle: wait until something arrives; 0: look again at once; else the milliseconds to wait.
    int wait = Idle;
    for (;;) {
        {
            // Released before the dispatch lock is taken: holding both in this order could
            // deadlock with takeInboxLocked(), which takes them the other way round.
            std::unique_lock lock(m_inboxMutex);
            const auto woken = [this] {
                return m_quit || m_inbox.reset || !m_inbox.messages.empty();
            };
            // The condition covers wake-ups without cause and notifications sent before the wait
            // began. New messages or a reset also end a timed wait early.
            if (wait == Idle)
                m_wake.wait(lock, woken);
            else if (wait > 0)
                m_wake.wait_for(lock, std::chrono::milliseconds(wait), woken);
            if (m_quit)
                return;
        }
        std::lock_guard lock(m_dispatchMutex);
        wait = stepLocked();
    }
}
