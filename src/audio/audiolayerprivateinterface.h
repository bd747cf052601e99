#pragma once

#include "wyn/audiofeeder.h"

#include <functional>

// The output device behind AudioLayer. The layer calls every operation on the GUI thread; the
// back end pulls its feeder on its own audio thread.
class AudioLayerPrivateInterface
{
public:
    virtual ~AudioLayerPrivateInterface() = default;

    // The feeder the audio thread pulls from now on (null: silence). The layer stops the
    // output before it changes the feeder.
    virtual void setFeeder(wyn::AudioFeeder* feeder) = 0;
    // Starts the output stream; false when there is no device or it cannot start.
    virtual bool start() = 0;
    // Asks the stream to stop; it may keep running for a moment. Any thread.
    virtual void stop() = 0;
    // True while the stream runs with a live feeder. Any thread.
    virtual bool isRunning() const = 0;

    // Set once by the layer before the first start: the back end calls it on the audio thread
    // after every 50 ms of audio.
    void setNotifier(std::function<void()> notifier) { m_notifier = std::move(notifier); }

protected:
    // Called on the audio thread.
    void notifyElapsed() const
    {
        if (m_notifier)
            m_notifier();
    }

private:
    std::function<void()> m_notifier;
};
