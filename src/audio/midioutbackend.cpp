#include "audio/midioutbackend.h"

#include "audio/midioutbackendprivate.h"

#include <algorithm>

MidiOutBackend::MidiOutBackend()
{
    m_channelGains.fill(1.0f);
}

MidiOutBackend::~MidiOutBackend() = default;

void MidiOutBackend::setWorker(std::unique_ptr<MidiOutBackendPrivate> worker)
{
    m_worker = std::move(worker);
    m_clean = false;
}

void MidiOutBackend::setWindow(int startMs, int endMs)
{
    m_windowStart = startMs;
    m_windowEnd = endMs;
}

void MidiOutBackend::processWindow()
{
    if (!m_worker)
        return;
    QList<MidiMessage> due;
    {
        QMutexLocker lock(&m_mutex);
        auto end = m_pending.upper_bound(m_windowEnd);
        for (auto entry = m_pending.begin(); entry != end; ++entry)
            due.append(entry->second);
        m_pending.erase(m_pending.begin(), end);
    }
    if (!due.isEmpty())
        m_worker->enqueue(due);
}

void MidiOutBackend::post(const MidiMessage& message)
{
    if (!m_worker)
        return;
    if (m_directMode) {
        m_worker->sendNow(message);
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_pending[message.time].append(message);
    m_clean = false;
}

void MidiOutBackend::send(int statusBase, int data1, int data2)
{
    MidiMessage message;
    message.port = m_currentPort;
    message.tick = m_currentTick;
    message.time = m_currentTime;
    message.status = static_cast<unsigned char>(statusBase + m_currentChannel);
    message.data1 = static_cast<unsigned char>(data1);
    message.data2 = static_cast<unsigned char>(data2);
    post(message);
}

int& MidiOutBackend::countOf(int port, int channel, int note)
{
    return m_noteCounts[std::size_t((port * Channels + channel) * Notes + note)];
}

int MidiOutBackend::noteCount(int port, int channel, int note) const
{
    return m_noteCounts[std::size_t((port * Channels + channel) * Notes + note)];
}

int MidiOutBackend::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const auto& [time, messages] : m_pending)
        count += int(messages.size());
    return count;
}

void MidiOutBackend::noteOn(int note, int velocity)
{
    if (note < 0 || note >= Notes)
        return;
    ++countOf(m_currentPort, m_currentChannel, note);
    send(0x90, note, velocity);
}

void MidiOutBackend::noteOff(int note)
{
    if (note < 0 || note >= Notes)
        return;
    int& count = countOf(m_currentPort, m_currentChannel, note);
    --count;
    if (count == 0)
        send(0x80, note, 0);
    if (count < 0)
        count = 0;
}

void MidiOutBackend::allSoundOff()
{
    send(0xB0, 120, 0);
}

void MidiOutBackend::resetAll()
{
    if (!m_worker || m_clean)
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_pending.clear();
    }
    m_worker->resetTimes(0);
    m_currentTick = 0;
    m_currentTime = 0;
    for (int port = 0; port < Ports; ++port) {
        for (int channel = 0; channel < Channels; ++channel) {
            m_currentPort = port;
            m_currentChannel = channel;
            m_channelMaps[std::size_t(port * Channels + channel)].clear();
            std::fill_n(&countOf(port, channel, 0), Notes, 0);
            for (int controller : {120, 121, 91, 92, 93, 94, 95})
                send(0xB0, controller, 0);
        }
    }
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
    setWindow(0, 2500);
    m_clean = false; // the test always starts from a reset
    resetAll();
    m_worker->resetTimes(0);
    m_currentChannel = 0;
    m_currentPort = port;
    m_currentTick = 0;
    m_currentTime = 0;
    send(0xC0, 0, 0);
    noteOn(72, 72);
    m_currentTime = 1000;
    noteOff(72);
    noteOn(74, 72);
    m_currentTime = 2000;
    noteOff(74);
    processWindow();
}
