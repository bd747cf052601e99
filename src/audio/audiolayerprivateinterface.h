#pragma once

#include "wyn/audiofeeder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The output device behind AudioLayer. Every operation runs on the GUI thread; the back end pulls
// its feeder on its own audio thread and emits its signals there.
class AudioLayerPrivateInterface : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        Suspended = 1,
        Playing = 3, // the stream runs with a live feeder
        Stopped = 5
    };

    ~AudioLayerPrivateInterface() override;

    // The feeder the audio thread pulls from now on; null plays silence.
    virtual void setFeeder(wyn::AudioFeeder* feeder) = 0;
    // Recomputes the state from the stream, the feeder and its end. Any thread.
    virtual int state() = 0;
    virtual void shutdown();
    // Asks the feeder to stop; the audio thread then ends it, its sound falling to silence over a
    // few milliseconds.
    virtual void stop() = 0;
    virtual void suspend() = 0;
    // Opens the stream when needed, tells the feeder to play and starts the stream.
    virtual void resume() = 0;
    // Indices of the usable output devices, ascending.
    virtual QList<int> deviceList();
    virtual QString deviceName(int index);
    // The first index of deviceList() named name; -1 when none.
    int deviceIndex(const QString& name);
    virtual bool openCurrentDevice();
    virtual bool closeStream();
    // Selects a device (-1: the system's default output); the stream opens on it next time.
    void setCurrentDevice(int index);
    int currentDevice() const { return m_currentDevice; }
    // The device the stream opens on: the selected one, or the system's default output when
    // none is selected (-1 when that is unknown).
    virtual int deviceInUse() { return m_currentDevice; }
    bool isStreamOpen() const { return m_streamOpen; }
    // A text describing every device.
    virtual QString report();

    // Ends the current feeder at once when the audio thread does not: aborts the stream and
    // marks the feeder ended without waiting for the audio thread. Answers that feeder (null
    // when none).
    virtual wyn::AudioFeeder* abandonFeeder() { return nullptr; }
    // True when the back end works on devices and finds none it could use.
    virtual bool noDeviceFound() { return false; }
    // True when the last resume() could not open or start the stream (a stream that does not
    // start is closed).
    virtual bool openFailed() const { return false; }
    // What went wrong in the last resume(): the lines for the core log, and the device layer's
    // reasons alone. resume() does not log them: its caller does once it gives up, and notes the
    // reasons only when a later try on a fresh client sounds.
    struct ResumeFailures
    {
        QStringList lines;
        QStringList reasons;
    };
    virtual ResumeFailures takeResumeFailures() { return {}; }
    // Length of one device buffer in milliseconds; 0 while no stream is open.
    virtual int bufferPeriodMs() const { return 0; }
    // True from the loss of the stream (outputLost) until a stream opens again.
    virtual bool isOutputLost() const { return false; }
    // Looks for the devices anew while no stream is open (a sound server may have started since
    // the last look); the device selection is reset. False when it did not look.
    virtual bool rescan() { return false; }
    // GUI thread: looks after the stream. While a feeder plays, a stream that stopped without the
    // device layer saying a word (a JACK server that shuts down closes its clients' streams
    // silently), or that stopped asking for buffers while still called running, is reported lost
    // as the audio thread reports a device that went away (outputLost, then the feeder's end).
    // A stream that has played out its feeder's end (streamIdle) is stopped once the device has
    // played what it holds, and closed.
    virtual void checkStream() {}

signals:
    // After about every 50 ms of audio. Emitted on the audio thread.
    void notify();
    // The feeder ran dry or was stopped, and is no longer pulled. Emitted on the audio thread
    // (on the GUI thread when resume() lost the stream), before setFeeder() or resume() can take
    // over; never for a feeder abandoned with
    // abandonFeeder(), which answers it instead. Receivers must not call back into the back end.
    void feederEnded(wyn::AudioFeeder* feeder);
    // The device stopped taking buffers (its sound server went away, it was unplugged, or it did
    // not answer a call in time): the stream is dead and the next resume() opens it anew.
    // Emitted once per loss on the audio thread (on the GUI thread when a call of the GUI thread
    // gave the stream up), before the end of the feeder that was playing (feederEnded, or the
    // feeder abandonFeeder() answers). Receivers must not call back into the back end.
    void outputLost();
    // The stream has played out the end of its feeder and plays silence: checkStream() stops and
    // closes it.
    // Emitted once per end on the audio thread. Receivers must not call back into the back end.
    void streamIdle();

protected:
    int m_currentDevice = -1;
    bool m_streamOpen = false;
};
