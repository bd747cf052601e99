#pragma once

#include "wyn/audiofeeder.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AudioLayerPrivateInterface;

// The program's single audio output: plays one feeder at a time through its back end. Created
// once by the application object, without a parent. All operations run on the GUI thread.
class AudioLayer : public QObject
{
    Q_OBJECT

public:
    // How long stop(true) and the destructor wait for the back end to come to rest.
    static constexpr int MaxStopWaitMs = 5000;

    // An output without a device (the null back end).
    AudioLayer();
    explicit AudioLayer(std::unique_ptr<AudioLayerPrivateInterface> backend);
    // Stops the output, waits for it and deletes the back end.
    ~AudioLayer() override;

    // Stops the output; with wait, polls every 1 ms while a feeder is set and the back end still
    // runs (at most MaxStopWaitMs).
    void stop(bool wait);
    // Stops a running output (waiting as stop(true) does), then makes feeder the current one
    // (null clears it). owner receives the feeder's end and is remembered only with a feeder.
    void setFeeder(QObject* owner, wyn::AudioFeeder* feeder);
    // Starts the output with the current feeder; false when the back end cannot.
    bool start();
    // True while the back end runs with a live feeder.
    bool isPlaying() const;
    wyn::AudioFeeder* currentFeeder() const { return m_feeder; }
    // The object told when the current feeder ends (null when none or deleted).
    QObject* feederOwner() const { return m_owner; }

signals:
    // Every 50 ms of audio. Emitted on the audio thread; connect with the default connection
    // type so that it arrives queued on the GUI thread.
    void notify();

private:
    void waitUntilStopped();

    std::unique_ptr<AudioLayerPrivateInterface> m_backend;
    wyn::AudioFeeder* m_feeder = nullptr;
    QPointer<QObject> m_owner;
};
