/*
 * Stamps MIDI messages with the current port, channel, tick and time and queues them by time until
 * a window releases them to the worker; direct mode skips the queue. m_mutex guards the queue, and
 * m_resetMutex keeps resets and the port test apart; where both are held, m_resetMutex is taken
 * first. Without a worker nothing is queued or sent. m_clean lets a reset return early when
 * nothing was queued since the last one.
 */
#include "audio/midioutbackend.h"

#include "audio/midioutbackendprivate.h"

#include <mutex>

MidiOutBackend::MidiOutBackend()
{
    m_channelGains.fill(1.0f);
}

MidiOutBackend::~MidiOutBackend() = default;

void MidiOutBackend::setWorker(std::unique_ptr<MidiOutBackendPrivate> worker)
{
    m_worker = std::move(worker);
    // A new worker has not had the reset's messages, so the next reset must run in full.
    m_clean = false;
}

void MidiOutBackend::setWindow(int startMs, int endMs)
{
    m_windowStart.store(startMs);
    m_windowEnd.store(endMs);
}

void MidiOutBackend::processWindow()
{
    // Does not wait for the lock: when it is taken, the messages stay queued for a later call.
    releaseDue(m_windowEnd.load(), false);
}

void MidiOutBackend::releaseDue(int windowEnd, bool wait)
{
    if (!m_worker)
        return;
    QList<MidiMessage> due;
    {
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (wait)
            lock.lock();
        else if (!lock.try_lock())
            return;
        // The end itself is included: with windowEnd 50, messages at 20 and 50 go and one at 51
        // stays. Overdue messages go too, since the range starts at the front of the queue.
        auto end = m_pending.upper_bound(windowEnd);
        for (auto entry = m_pending.begin(); entry != end; ++entry)
            due.append(entry->second);
        m_pending.erase(m_pending.begin(), end);
    }
    // Handed over after the lock is released, so that a thread posting meanwhile does not wait for
    // the worker.
    if (!due.isEmpty())
        m_worker->enqueue(due);
}

void MidiOutBackend::post(const MidiMessage& message)
{
    if (!m_worker)
        return;
    std::lock_guard lock(m_mutex);
    postLocked(message);
}

void MidiOutBackend::postLocked(const MidiMessage& message)
{
    if (m_directMode) {
        m_worker->sendNow(message);
        return;
    }
    m_pending[message.time].append(message);
    m_clean = false;
}

MidiMessage MidiOutBackend::stamped(int statusBase, int data1, int data2) const
{
    MidiMessage message;
    message.port = m_currentPort.load();
    message.tick = m_currentTick.load();
    message.time = m_currentTime.load();
    // The channel is added into the low bits: 0x90 on channel 3 gives 0x93.
    message.status = static_cast<unsigned char>(statusBase + m_currentChannel.load());
    message.data1 = static_cast<unsigned char>(data1);
    message.data2 = static_cast<unsigned char>(data2);
    return message;
}

void MidiOutBackend::send(int statusBase, int data1, int data2)
{
    post(stamped(statusBase, data1, data2));
}

std::atomic<int>& MidiOutBackend::countOf(int port, int channel, int note)
{
    // One flat table in which the note varies fastest, then the channel, then the port. The
    // indices are not checked here, so callers must keep them in range.
    return m_noteCounts[std::size_t((port * Channels + channel) * Notes + note)];
}

int MidiOutBackend::noteCount(int port, int channel, int note) const
{
    return m_noteCounts[std::size_t((port * Channels + channel) * Notes + note)].load();
}

int MidiOutBackend::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto& [time, messages] : m_pending)
        count += int(messages.size());
    return count;
}

void MidiOutBackend::noteOn(int note, int velocity)
{
    if (note < 0 || note >= Notes)
        return;
    ++countOf(m_currentPort.load(), m_currentChannel.load(), note);
    send(0x90, note, velocity);
}

void MidiOutBackend::noteOff(int note)
{
    if (note < 0 || note >= Notes)
        return;
    std::atomic<int>& count = countOf(m_currentPort.load(), m_currentChannel.load(), note);
    // After two noteOn() calls for a note, the first noteOff() leaves 1 and sends nothing; the
    // second leaves 0 and sends the message. A noteOff() without a noteOn() gives -1, which is put
    // back to 0 so that the next noteOn() counts from there.
    const int left = --count;
    if (left == 0)
        send(0x80, note, 0);
    if (left < 0)
        count.store(0);
}

void MidiOutBackend::allSoundOff()
{
    send(0xB0, 120, 0);
}

void MidiOutBackend::resetAll()
{
    if (!m_worker || m_clean)
        return;
    std::lock_guard reset(m_resetMutex);
    // The audio thread may have reset while this thread waited.
    if (m_clean)
        return;
    std::lock_guard lock(m_mutex);
    resetLocked();
}

void MidiOutBackend::tryResetAll()
{
    if (!m_worker || m_clean)
        return;
    // Gives up rather than wait when either lock is taken; nothing has changed then, and a later
    // call can try again.
    std::unique_lock reset(m_resetMutex, std::try_to_lock);
    if (!reset.owns_lock())
        return;
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock() && !m_clean)
        resetLocked();
}

void MidiOutBackend::resetLocked()
{
    // Messages queued earlier are dropped unsent, before the reset's own are posted with time 0.
    m_pending.clear();
    m_worker->resetTimes(0);
    m_currentTick = 0;
    m_currentTime = 0;
    for (int port = 0; port < Ports; ++port) {
        for (int channel = 0; channel < Channels; ++channel) {
            // stamped() reads the current port and channel, so the loop moves them. They end on
            // the last ones, and testPort() therefore sets its own afterwards.
            m_currentPort = port;
            m_currentChannel = channel;
            m_channelMaps[std::size_t(port * Channels + channel)].clear();
            for (int note = 0; note < Notes; ++note)
                countOf(port, channel, note).store(0);
            for (int controller : {120, 121, 91, 92, 93, 94, 95})
                postLocked(stamped(0xB0, controller, 0));
        }
    }
    // Comes last because postLocked() clears the flag for each message it queues.
    m_clean = true;
}

int MidiOutBackend::portDeviceIndex(int port) const
{
    return m_worker ? m_worker->portDeviceIndex(port) : -1;
}

QString MidiOutBackend::portName(int device) const
{
    return m_worker ? m_worker->portName(device) : QString();
}

bool MidiOutBackend::setPortDevice(int port, int device)
{
    return m_worker && m_worker->setPortDevice(port, device);
}

QList<int> MidiOutBackend::deviceList() const
{
    return m_worker ? m_worker->deviceList() : QList<int>();
}

void MidiOutBackend::testPort(int port)
{
    if (!m_worker)
        return;
    // No reset from the audio thread comes between the test's stamps and its messages.
    std::lock_guard reset(m_resetMutex);
    setWindow(0, TestWindowMs);
    {
        // The test always starts from a reset.
        std::lock_guard lock(m_mutex);
        resetLocked();
    }
    m_worker->resetTimes(0);
    m_currentChannel = 0;
    m_currentPort = port;
    m_currentTick = 0;
    m_currentTime = 0;
    // m_mutex is free again by now, as post() takes it for each message. Note 72 sounds from 0 to
    // 1000 ms and note 74 from there to 2000; TestWindowMs must reach 2000, or the last note-off
    // would stay queued.
    send(0xC0, 0, 0);
    noteOn(72, 72);
    m_currentTime = 1000;
    noteOff(72);
    noteOn(74, 72);
    m_currentTime = 2000;
    noteOff(74);
    // Its own window: the audio thread may have moved the shared one meanwhile.
    releaseDue(TestWindowMs, true);
}
