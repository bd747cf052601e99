#include "audio/audiolayer.h"

#include "audio/audiolayernullbackend.h"
#include "audio/audiolayerprivatertaudiobackend.h"
#include "audio/guithreadwakeup.h"
#include "audio/midilayer.h"
#include "audio/midioutbackend.h"
#include "audio/wavfeeder.h"
#include "kv/core.h"
#include "os/preferencesettings.h"
#include "os/usersettings.h"
#include "wyn/soundengine.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>

AudioLayer::AudioLayer() : AudioLayer(std::make_unique<AudioLayerPrivateRtAudioBackend>()) {}

AudioLayer::AudioLayer(std::unique_ptr<AudioLayerPrivateInterface> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<AudioLayerNullBackend>()),
      m_midiLayer(std::make_unique<MidiLayer>()), m_guiThread(std::this_thread::get_id()),
      m_wakeup(new GuiThreadWakeup(this))
{
    connect(m_wakeup, &GuiThreadWakeup::woken, this, &AudioLayer::takeReports);
    wyn::SoundEngine::getInstance().setMidiCore(m_midiLayer->backend());
    attachBackend();
    // The stream watch runs while a feeder plays.
    m_streamWatch = new QTimer(this);
    m_streamWatch->setInterval(StreamWatchMs);
    connect(m_streamWatch, &QTimer::timeout, this, &AudioLayer::watchStream);
    // Without a device now (no sound server yet) the back end is kept: play() looks again.
    if (m_backend->noDeviceFound()) {
        const QString line = QStringLiteral("No audio output device was found; playing without "
                                            "sound until one can be opened");
        kv::Core::instance().writeToLog(QStringLiteral("[AudioLayer] ") + line);
        // The one line a start without a sound server writes on the standard error.
        qWarning().noquote() << line;
    } else
        selectStoredDevice();
    if (boolSetting(userSettings(), preferencesettings::JingleActivated, true))
        playJingle();
}

AudioLayer::~AudioLayer()
{
    if (m_backend->state() == AudioLayerPrivateInterface::Playing) {
        m_backend->stop();
        waitForEnd();
    }
    if (wyn::SoundEngine::getInstance().midiBackend() == m_midiLayer->backend())
        wyn::SoundEngine::getInstance().setMidiCore(nullptr);
    m_midiLayer.reset();
    m_backend.reset();
    m_jingle.reset();
}

MidiOutBackend* AudioLayer::midiBackend() const
{
    return m_midiLayer->backend();
}

void AudioLayer::attachBackend()
{
    connect(m_backend.get(), &AudioLayerPrivateInterface::notify, this, &AudioLayer::relayNotify,
            Qt::DirectConnection);
    connect(m_backend.get(), &AudioLayerPrivateInterface::feederEnded, this,
            &AudioLayer::proxy_notifyStop, Qt::DirectConnection);
    connect(m_backend.get(), &AudioLayerPrivateInterface::outputLost, this,
            &AudioLayer::relayOutputLost, Qt::DirectConnection);
    connect(m_backend.get(), &AudioLayerPrivateInterface::streamIdle, this,
            &AudioLayer::relayStreamIdle, Qt::DirectConnection);
}

void AudioLayer::relayNotify()
{
    if (onGuiThread()) {
        emit notify();
        return;
    }
    m_notifyPending = true;
    m_wakeup->wake();
}

void AudioLayer::relayOutputLost()
{
    m_lossPending = true;
    if (onGuiThread())
        QMetaObject::invokeMethod(this, &AudioLayer::takeReports, Qt::QueuedConnection);
    else
        m_wakeup->wake();
}

void AudioLayer::relayStreamIdle()
{
    m_idlePending = true;
    if (onGuiThread())
        QMetaObject::invokeMethod(this, &AudioLayer::takeReports, Qt::QueuedConnection);
    else
        m_wakeup->wake();
}

void AudioLayer::takeReports()
{
    if (m_notifyPending.exchange(false))
        emit notify();
    passOnEnds();
    // After the ends: a target that plays again on hearing of one keeps the stream running.
    if (m_idlePending.exchange(false))
        m_backend->checkStream();
}

void AudioLayer::handleOutputLost()
{
    // A play() since has opened the device again: that loss is over.
    if (!m_backend->isOutputLost())
        return;
    m_backend->closeStream();
    kv::Core::instance().writeToLog(
        QStringLiteral("[AudioLayer] The audio output device was lost; playback stopped"));
    emit outputLost();
}

void AudioLayer::selectStoredDevice()
{
    const QString stored = userSettings().value(QStringLiteral("wyn/device_name")).toString();
    if (stored.isEmpty())
        return;
    const QList<int> devices = m_backend->deviceList();
    for (int index : devices) {
        if (m_backend->deviceName(index) == stored) {
            m_backend->setCurrentDevice(index);
            return;
        }
    }
}

void AudioLayer::setFeeder(QObject* target, wyn::AudioFeeder* feeder)
{
    if (m_backend->state() == AudioLayerPrivateInterface::Playing) {
        m_backend->stop();
        waitForEnd();
    }
    if (feeder)
        m_targets[feeder].target = target;
    m_feeder = feeder;
    m_backend->setFeeder(feeder);
}

void AudioLayer::play()
{
    if (m_feeder) {
        // The back end lets go of a feeder once it has ended or been abandoned: hand it over
        // again. Any end the audio thread reports for the run before is counted by now, since
        // the back end reports ends under the lock setFeeder takes.
        m_backend->setFeeder(m_feeder);
        FeederEntry& entry = m_targets[m_feeder];
        entry.reportsBefore = m_reports.load();
        entry.endPassed = false;
    }
    // A device that could not be opened may be back for the next play(): the layer keeps
    // its back end. A sound server that started since the devices were last listed, or that
    // started again under a stream that stood stopped, is only found by a fresh client of the
    // sound system: one more try on one before the play gives up.
    m_backend->resume();
    AudioLayerPrivateInterface::ResumeFailures failures = m_backend->takeResumeFailures();
    if (m_backend->openFailed() && m_backend->rescan()) {
        selectStoredDevice();
        m_backend->resume();
        const AudioLayerPrivateInterface::ResumeFailures again = m_backend->takeResumeFailures();
        if (m_backend->openFailed()) {
            failures.lines += again.lines;
        } else {
            // Not a failure of the play: the sound system refused the client before (a server
            // that restarted, or a busy one), and the fresh one sounds.
            kv::Core::instance().writeToLog(
                QStringLiteral("[AudioLayer] The stream opened on a fresh connection to the sound "
                               "system; the first try found: %1")
                    .arg(failures.reasons.join(QStringLiteral("; "))));
            failures = again;
        }
    }
    for (const QString& line : failures.lines)
        kv::Core::instance().writeToLog(line);
    if (isPlaying())
        m_streamWatch->start();
}

void AudioLayer::watchStream()
{
    m_backend->checkStream();
    if (!isPlaying())
        m_streamWatch->stop();
}

void AudioLayer::stop(bool wait)
{
    m_backend->stop();
    if (wait)
        waitForEnd();
}

bool AudioLayer::isPlaying() const
{
    return m_backend->state() == AudioLayerPrivateInterface::Playing;
}

void AudioLayer::playJingle()
{
    auto jingle = std::make_unique<Wavfeeder>();
    setFeeder(this, jingle.get());
    // An earlier jingle is no longer current: it goes once the new one is in place.
    m_jingle = std::move(jingle);
    play();
}

int AudioLayer::stopWaitLimitMs() const
{
    return std::max(MinStopWaitMs, 4 * m_backend->bufferPeriodMs());
}

void AudioLayer::waitForEnd()
{
    const int limit = stopWaitLimitMs();
    QElapsedTimer timer;
    timer.start();
    while (m_feeder && m_backend->state() == AudioLayerPrivateInterface::Playing) {
        if (timer.elapsed() >= limit) {
            kv::Core::instance().writeToLog(
                QStringLiteral("[AudioLayer] The audio output did not stop within %1 ms; the "
                               "stream is aborted")
                    .arg(limit));
            if (wyn::AudioFeeder* cut = m_backend->abandonFeeder())
                proxy_notifyStop(cut);
            return;
        }
        QThread::msleep(1);
    }
}

void AudioLayer::proxy_notifyStop(wyn::AudioFeeder* feeder)
{
    {
        std::lock_guard lock(m_endsLock);
        // Each run reports one end and runs start on the GUI thread, which empties the list
        // before long: it cannot fill up.
        if (m_endCount < MaxReportedEnds)
            m_ends[std::size_t(m_endCount++)] = {feeder, ++m_reports};
    }
    if (onGuiThread())
        QMetaObject::invokeMethod(this, &AudioLayer::passOnEnds, Qt::QueuedConnection);
    else
        m_wakeup->wake();
}

void AudioLayer::passOnEnds()
{
    // A loss before the ends it caused (the back end reports it first): the feeder's target
    // learns why it ended before it hears of the end.
    if (m_lossPending.exchange(false))
        handleOutputLost();
    std::array<ReportedEnd, MaxReportedEnds> ends;
    int count = 0;
    {
        std::lock_guard lock(m_endsLock);
        ends = m_ends;
        count = m_endCount;
        m_endCount = 0;
    }
    for (int i = 0; i < count; ++i) {
        const ReportedEnd& end = ends[std::size_t(i)];
        // Looked up again for each end: a target's slot may change the feeders.
        auto entry = m_targets.find(end.feeder);
        // Played again since: this end was the earlier run's, and the new run goes on. Only the
        // entry of the feeder that ended is marked, so one end is passed on once and a feeder
        // made current meanwhile keeps its target.
        if (entry == m_targets.end() || !entry->second.target || entry->second.endPassed ||
            end.report <= entry->second.reportsBefore)
            continue;
        entry->second.endPassed = true;
        const QPointer<QObject> target = entry->second.target;
        QMetaObject::invokeMethod(target.data(), "feederNotifyTerminate", Qt::DirectConnection,
                                  Q_ARG(wyn::AudioFeeder*, end.feeder));
    }
}

void AudioLayer::feederNotifyTerminate(wyn::AudioFeeder* feeder)
{
    if (!m_jingle || feeder != m_jingle.get())
        return;
    if (m_feeder == m_jingle.get()) {
        m_feeder = nullptr;
        m_backend->setFeeder(nullptr);
    }
    m_targets.erase(m_jingle.get());
    m_jingle.reset();
}

void AudioLayer::beatStopped() {}
