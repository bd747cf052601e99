#pragma once

#include "audio/midimessage.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class MidiOutBackendPrivate;

// The MIDI output: collects time-stamped messages in its pending events, releases those due by
// the end of the audio callback's current window to its dispatcher, counts note-ons per port,
// channel and note, and resets ports and channels. Without a dispatcher (the program runs without
// one until something gives it one) every operation but setWindow does nothing.
//
// Threads: the audio thread calls setWindow, processWindow and tryResetAll, and never waits for
// another thread: it skips a window or a reset when the GUI thread holds a lock, and leaves the
// messages to the dispatcher without waiting for a send. Everything else runs on the GUI thread.
// The pending events have their own mutex; a reset and the port test hold the reset lock, so a
// reset on the audio thread never runs inside them (lock order: reset lock, then pending events).
// The stamps, window and note counts are atomics that both threads may touch. The dispatcher is
// given before the output is shared with the audio thread. In direct mode posting writes to the
// port at once, which is for the GUI thread only.
class MidiOutBackend : public QObject
{
public:
    static constexpr int Ports = 4;
    static constexpr int Channels = 16;
    static constexpr int Notes = 128;
    // The window of testPort(), which covers the whole test.
    static constexpr int TestWindowMs = 2500;

    MidiOutBackend();
    ~MidiOutBackend() override;

    void setWorker(std::unique_ptr<MidiOutBackendPrivate> worker);
    MidiOutBackendPrivate* worker() const { return m_worker.get(); }

    void setWindow(int startMs, int endMs);
    int windowStart() const { return m_windowStart.load(); }
    int windowEnd() const { return m_windowEnd.load(); }
    // Hands every pending message due by the window's end to the dispatcher, in time order. When
    // the GUI thread holds the pending events, does nothing: the next window takes them.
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
    // sound off", "reset all controllers" and the effect depths to every port and channel. GUI
    // thread: waits for a reset the audio thread is making.
    void resetAll();
    // resetAll for the audio thread: does nothing when another thread holds the reset lock or the
    // pending events; a later call resets.
    void tryResetAll();
    int portDeviceIndex(int port) const;
    QString portName(int device) const;
    bool setPortDevice(int port, int device);
    QList<int> deviceList() const;
    // The audible test of a port: program 0, note 72 for a second, note 74 for a second.
    void testPort(int port);

    void setCurrentPort(int port) { m_currentPort.store(port); }
    void setCurrentChannel(int channel) { m_currentChannel.store(channel); }
    void setCurrentTime(int time) { m_currentTime.store(time); }
    void setCurrentTick(int tick) { m_currentTick.store(tick); }
    void setDirectMode(bool direct) { m_directMode = direct; }
    int noteCount(int port, int channel, int note) const;
    int pendingCount() const;

private:
    std::atomic<int>& countOf(int port, int channel, int note);
    // The reset, with the reset lock and the pending events' mutex held.
    void resetLocked();
    // Hands every pending message due by windowEnd to the dispatcher; with wait false, gives up
    // when another thread holds the pending events.
    void releaseDue(int windowEnd, bool wait);
    // Queues into the pending events, whose mutex is held (sends at once in direct mode).
    void postLocked(const MidiMessage& message);
    MidiMessage stamped(int statusBase, int data1, int data2) const;

    std::atomic<int> m_currentTick{0};
    std::atomic<int> m_currentTime{0};
    std::atomic<int> m_currentPort{0};
    std::atomic<int> m_currentChannel{0};
    std::array<float, Ports * Channels> m_channelGains;
    // Under the reset lock.
    std::array<std::map<int, int>, Ports * Channels> m_channelMaps;
    std::array<std::atomic<int>, Ports * Channels * Notes> m_noteCounts{};
    float m_masterGain = 1.0f;
    std::atomic<int> m_windowStart{0};
    std::atomic<int> m_windowEnd{0};
    std::map<int, QList<MidiMessage>> m_pending;
    std::unique_ptr<MidiOutBackendPrivate> m_worker;
    // Standard mutexes rather than QMutex: a contended QMutex waits inside Qt, where
    // ThreadSanitizer cannot see it, so its checks of this class would report false races.
    mutable std::mutex m_mutex;
    std::mutex m_resetMutex;
    std::atomic<bool> m_directMode{false};
    // Nothing was posted since the last reset: another reset would change nothing.
    std::atomic<bool> m_clean{false};
};
