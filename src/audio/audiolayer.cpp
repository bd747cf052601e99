#include "audio/audiolayer.h"

#include "audio/audiolayernullbackend.h"

#include <QElapsedTimer>
#include <QThread>

AudioLayer::AudioLayer() : AudioLayer(std::make_unique<AudioLayerNullBackend>()) {}

AudioLayer::AudioLayer(std::unique_ptr<AudioLayerPrivateInterface> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<AudioLayerNullBackend>())
{
    m_backend->setNotifier([this] { emit notify(); });
}

AudioLayer::~AudioLayer()
{
    if (m_backend->isRunning()) {
        m_backend->stop();
        waitUntilStopped();
    }
    m_backend.reset();
}

void AudioLayer::stop(bool wait)
{
    m_backend->stop();
    if (wait)
        waitUntilStopped();
}

void AudioLayer::setFeeder(QObject* owner, wyn::AudioFeeder* feeder)
{
    if (m_backend->isRunning())
        stop(true);
    m_owner = feeder ? owner : nullptr;
    m_feeder = feeder;
    m_backend->setFeeder(feeder);
}

bool AudioLayer::start()
{
    return m_backend->start();
}

bool AudioLayer::isPlaying() const
{
    return m_backend->isRunning();
}

void AudioLayer::waitUntilStopped()
{
    QElapsedTimer timer;
    timer.start();
    while (m_feeder && m_backend->isRunning() && timer.elapsed() < MaxStopWaitMs)
        QThread::msleep(1);
}
