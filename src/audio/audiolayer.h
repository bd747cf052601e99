#pragma once

#include "wyn/audiofeeder.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class AudioLayerPrivateInterface;
class GuiThreadWakeup;
class MidiLayer;
class MidiOutBackend;
class QTimer;
class Wavfeeder;

// The program's single audio output: plays one feeder at a time through its back end and tells
// the object registered with each feeder when that feeder ends, by calling its slot
// "feederNotifyTerminate(wyn::AudioFeeder*)" on the GUI thread. Created once by the application
// object, without a parent; it owns the back end and the MIDI layer, whose MIDI output it gives
// to the sound engine.
//
// An end is passed on once per play() of its feeder. An end still on its way when the same feeder
// is played again belongs to the earlier run and is dropped, so it cannot end the new one.
//
// Threads: every operation runs on the GUI thread, except proxy_notifyStop, which the back end
// calls on the audio thread. What the audio thread reports (ends, notifications) it leaves in a
// short list and atomics and wakes the GUI thread through an eventfd: it posts no Qt event, so it
// neither allocates nor takes Qt's event queue lock. The feeder-to-target map is the GUI thread's.
class AudioLayer : public QObject
{
    Q_OBJECT

public:
    // The shortest time stop(true) waits for the audio thread before it cuts the feeder off.
    static constexpr int MinStopWaitMs = 200;
    // How often a playing stream is checked for having stopped without a word.
    static constexpr int StreamWatchMs = 250;

    // The output on the sound system's devices (RtAudio), on the device stored in the settings.
    // Without any usable device the layer goes on without sound (one log line) until a play()
    // finds one.
    AudioLayer();
    // The output on the given back end (null: no device).
    explicit AudioLayer(std::unique_ptr<AudioLayerPrivateInterface> backend);
    // Stops the output, waits for it, then deletes the MIDI output and the back end.
    ~AudioLayer() override;

    // Stops a running feeder and waits for it; then makes feeder current (null clears it), with
    // target as the object told of its end. Does not start playback.
    void setFeeder(QObject* target, wyn::AudioFeeder* feeder);
    // Opens the stream when needed, tells the current feeder to play and starts the stream; a
    // feeder that has ended plays again from where it stands. A stream that cannot be opened or
    // started is tried once more on a fresh client of the sound system; when that fails too the
    // layer goes on without sound (logged), and the next play() tries the device again.
    void play();
    // Tells the current feeder to stop; with wait, blocks until the audio thread has ended it,
    // at most a few device buffers (at least MinStopWaitMs), after which the stream is aborted.
    void stop(bool wait);
    // True while the stream runs with a live feeder.
    bool isPlaying() const;
    wyn::AudioFeeder* currentFeeder() const { return m_feeder; }
    // Plays the start-up jingle once; the layer deletes it when it ends.
    void playJingle();

    AudioLayerPrivateInterface* backend() const { return m_backend.get(); }
    MidiLayer* midiLayer() const { return m_midiLayer.get(); }
    MidiOutBackend* midiBackend() const;
    // How long stop(true) waits for the audio thread.
    int stopWaitLimitMs() const;

signals:
    void stateChanged();
    // After about every 50 ms of audio; emitted on the GUI thread.
    void notify();
    void notifyStop();
    // The output device went away while it played (its sound server stopped, it was unplugged):
    // the feeder that played has ended, and its end follows. The next play() opens the device
    // again. Emitted on the GUI thread.
    void outputLost();

public slots:
    // The jingle's end: deletes it. GUI thread.
    void feederNotifyTerminate(wyn::AudioFeeder* feeder);
    void beatStopped();
    // A feeder's end, reported by the back end on the audio thread (or on the GUI thread when it
    // abandons a feeder): passes it once to the target registered with that feeder, later on the
    // GUI thread, unless the feeder has been played again by then.
    void proxy_notifyStop(wyn::AudioFeeder* feeder);

private:
    // An end reported and not yet passed on, numbered in the order of the reports.
    struct ReportedEnd
    {
        wyn::AudioFeeder* feeder = nullptr;
        std::uint64_t report = 0;
    };

    // The back end's notify(), on whichever thread it comes: notify() follows on the GUI thread.
    void relayNotify();
    // The back end's outputLost(), on whichever thread it comes: the loss is handled on the GUI
    // thread.
    void relayOutputLost();
    // The back end's streamIdle(), on whichever thread it comes: the back end stops the idle
    // stream on the GUI thread.
    void relayStreamIdle();
    // GUI thread: closes the dead stream and emits outputLost(), unless a stream opened since.
    void handleOutputLost();
    // GUI thread: emits a pending notify(), passes on the reported ends and lets the back end stop
    // an idle stream.
    void takeReports();
    void passOnEnds();
    bool onGuiThread() const { return std::this_thread::get_id() == m_guiThread; }
    void attachBackend();
    void selectStoredDevice();
    void waitForEnd();
    // GUI thread, while a feeder plays: lets the back end check its stream.
    void watchStream();

    // What the layer knows of a feeder it was given.
    struct FeederEntry
    {
        QPointer<QObject> target;
        // The reports of ends made before the play() that started the feeder's current run: an
        // end numbered up to this belongs to an earlier run.
        std::uint64_t reportsBefore = 0;
        // The current run's end has been passed on.
        bool endPassed = false;
    };
    // More ends than a run can report between two passes of the GUI thread.
    static constexpr int MaxReportedEnds = 16;

    wyn::AudioFeeder* m_feeder = nullptr;
    std::unique_ptr<AudioLayerPrivateInterface> m_backend;
    std::unique_ptr<MidiLayer> m_midiLayer;
    std::map<wyn::AudioFeeder*, FeederEntry> m_targets;
    std::unique_ptr<Wavfeeder> m_jingle;
    const std::thread::id m_guiThread;
    GuiThreadWakeup* m_wakeup = nullptr;
    QTimer* m_streamWatch = nullptr;
    std::atomic<bool> m_notifyPending{false};
    std::atomic<bool> m_lossPending{false};
    std::atomic<bool> m_idlePending{false};
    // Held only to add or take a reported end.
    std::mutex m_endsLock;
    std::array<ReportedEnd, MaxReportedEnds> m_ends;
    int m_endCount = 0;
    std::atomic<std::uint64_t> m_reports{0};
};
