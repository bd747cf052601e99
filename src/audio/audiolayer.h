#pragma once

#include "wyn/audiofeeder.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>

class AudioLayerPrivateInterface;
class MidiLayer;
class MidiOutBackend;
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
// calls on the audio thread. The feeder-to-target map has its own lock.
class AudioLayer : public QObject
{
    Q_OBJECT

public:
    // The shortest time stop(true) waits for the audio thread before it cuts the feeder off.
    static constexpr int MinStopWaitMs = 200;

    // The output on the sound system's devices (RtAudio), on the device stored in the settings.
    // Without any usable device the layer goes on without sound (one log line).
    AudioLayer();
    // The output on the given back end (null: no device).
    explicit AudioLayer(std::unique_ptr<AudioLayerPrivateInterface> backend);
    // Stops the output, waits for it, then deletes the MIDI output and the back end.
    ~AudioLayer() override;

    // Stops a running feeder and waits for it; then makes feeder current (null clears it), with
    // target as the object told of its end. Does not start playback.
    void setFeeder(QObject* target, wyn::AudioFeeder* feeder);
    // Opens the stream when needed, tells the current feeder to play and starts the stream; a
    // feeder that has ended plays again from where it stands. When no device can be opened the
    // layer goes on without sound (one log line).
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

public slots:
    // The jingle's end: deletes it. GUI thread.
    void feederNotifyTerminate(wyn::AudioFeeder* feeder);
    void beatStopped();
    // A feeder's end, reported by the back end on the audio thread: passes it once to the target
    // registered with that feeder, on the GUI thread, unless the feeder has been played again
    // by then.
    void proxy_notifyStop(wyn::AudioFeeder* feeder);

private:
    void attachBackend();
    void selectStoredDevice();
    void waitForEnd();
    void fallBackToNullBackend();

    // What the layer knows of a feeder it was given.
    struct FeederEntry
    {
        QPointer<QObject> target;
        // The play() that started the feeder's current run (numbered across all feeders).
        std::uint64_t run = 0;
        // The current run's end has been passed on.
        bool endPassed = false;
    };

    wyn::AudioFeeder* m_feeder = nullptr;
    std::unique_ptr<AudioLayerPrivateInterface> m_backend;
    std::unique_ptr<MidiLayer> m_midiLayer;
    QMutex m_targetsLock;
    std::map<wyn::AudioFeeder*, FeederEntry> m_targets;
    std::uint64_t m_runs = 0;
    std::unique_ptr<Wavfeeder> m_jingle;
};
