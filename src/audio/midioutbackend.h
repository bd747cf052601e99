#pragma once

#include "audio/midimessage.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <map>
#include <memory>

class MidiOutBackendPrivate;

// The MIDI output: collects time-stamped messages in its pending events, releases those due by
// the end of the audio callback's current window to its dispatcher, counts note-ons per port,
// channel and note, and resets ports and channels. Without a dispatcher (the program runs without
// one until something gives it one) every operation but setWindow does nothing.
//
// Threads: setWindow, processWindow and resetAll run on the audio thread as well as the GUI
// thread; the pending events have their own mutex. Everything else runs on the GUI thread.
class MidiOutBackend : public QObject
{
public:
    static constexpr int Ports = 4;
    static constexpr int Channels = 16;
    static constexpr int Notes = 128;

    MidiOutBackend();
    ~MidiOutBackend() override;

    void setWorker(std::unique_ptr<MidiOutBackendPrivate> worker);
    MidiOutBackendPrivate* worker() const { return m_worker.get(); }

    void setWindow(int startMs, int endMs);
    int windowStart() const { return m_windowStart; }
    int windowEnd() const { return m_windowEnd; }
    // Hands every pending message due by the window's end to the dispatcher, in time order.
    void processWindow();
    // Queues a message into the pending events (sends it at once in direct mode).
    void post(const MidiMessage& message);
    // A message of status base + current channel on the current port, tick and time.
    void send(int statusBase, int data1, int data2);
    // Counts the note on the current port and channel and sends its note-on.
    void noteOn(int note, int velocity);
    // Sends the note-off when the last counted note-on of that note ends.
    void noteOff(int note);
    void allSoundOff();
    // Clears the pending events and the counts, resets the dispatcher's times and sends "all
    // sound off", "reset all controllers" and the effect depths to every port and channel.
    void resetAll();
    int portDeviceIndex(int port) const;
    QString portName(int device) const;
    bool setPortDevice(int port, int device);
    QList<int> deviceList() const;
    // The audible test of a port: program 0, note 72 for a second, note 74 for a second.
    void testPort(int port);

    void setCurrentPort(int port) { m_currentPort = port; }
    void setCurrentChannel(int channel) { m_currentChannel = channel; }
    void setCurrentTime(int time) { m_currentTime = time; }
    void setCurrentTick(int tick) { m_currentTick = tick; }
    void setDirectMode(bool direct) { m_directMode = direct; }
    int noteCount(int port, int channel, int note) const;
    int pendingCount() const;

private:
    int& countOf(int port, int channel, int note);

    int m_currentTick = 0;
    int m_currentTime = 0;
    int m_currentPort = 0;
    int m_currentChannel = 0;
    std::array<float, Ports * Channels> m_channelGains;
    std::array<std::map<int, int>, Ports * Channels> m_channelMaps;
    std::array<int, Ports * Channels * Notes> m_noteCounts{};
    float m_masterGain = 1.0f;
    int m_windowStart = 0;
    int m_windowEnd = 0;
    std::map<int, QList<MidiMessage>> m_pending;
    std::unique_ptr<MidiOutBackendPrivate> m_worker;
    mutable QMutex m_mutex;
    bool m_directMode = false;
    // Nothing was posted since the last reset: another reset would change nothing.
    std::atomic<bool> m_clean{false};
};
