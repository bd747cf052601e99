#include "audio/audiolayerprivatertaudiobackend.h"

#include "audio/midioutbackend.h"
#include "audio/rtaudiodeviceapi.h"
#include "kv/core.h"
#include "os/usersettings.h"
#include "wyn/soundengine.h"

#include <QScopeGuard>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr unsigned PreferredRates[] = {44100, 48000, 96000};

void writeLog(const QString& line)
{
    kv::Core::instance().writeToLog(line);
}

MidiOutBackend* midiBackend()
{
    return wyn::SoundEngine::getInstance().midiBackend();
}

bool midiEnabled()
{
    return wyn::SoundEngine::getInstance().isMidiEnabled();
}

unsigned firstUsableRate(const AudioDeviceInfo& info)
{
    if (!info.probed || info.outputChannels < 2)
        return 0;
    for (unsigned rate : PreferredRates)
        if (std::find(info.sampleRates.begin(), info.sampleRates.end(), rate) !=
            info.sampleRates.end())
            return rate;
    return 0;
}

} // namespace

AudioLayerPrivateRtAudioBackend::AudioLayerPrivateRtAudioBackend(
    std::unique_ptr<AudioDeviceApi> api)
    : m_api(api ? std::move(api) : std::make_unique<RtAudioDeviceApi>()),
      m_leftInput(std::make_unique<float[]>(AudioResampleStage::Capacity)),
      m_rightInput(std::make_unique<float[]>(AudioResampleStage::Capacity))
{
}

AudioLayerPrivateRtAudioBackend::~AudioLayerPrivateRtAudioBackend()
{
    if (isRunning())
        abortStream("~AudioLayerPrivateRtAudioBackend");
    try {
        if (m_api->isStreamOpen())
            m_api->closeStream();
    } catch (const AudioDeviceError& error) {
        logError("~AudioLayerPrivateRtAudioBackend", error);
    }
}

void AudioLayerPrivateRtAudioBackend::deviceCallFailed(const char* operation,
                                                       const AudioDeviceError& error, bool wasOpen)
{
    logError(operation, error);
    // The device layer gave the stream up (it did not answer in time): it is lost, as when the
    // audio thread finds its device gone. Told from here without the mutex, which the audio
    // thread may hold while it is stuck; whoever hears of the loss takes the feeder's end from
    // the caller (abandonFeeder) or from feederEnded.
    if (!wasOpen || m_api->isStreamOpen() || m_lost.exchange(true))
        return;
    m_started = false;
    m_ended = true;
    emit outputLost();
}

void AudioLayerPrivateRtAudioBackend::logError(const char* operation, const AudioDeviceError& error)
{
    const QString reason = QString::fromStdString(error.what());
    if (m_inResume)
        m_resumeFailures.reasons.append(QLatin1String(operation) + QStringLiteral(": ") + reason);
    logFailure(QStringLiteral("[AudioEngine] Error in AudioLayerPrivateRtAudioBackend::%1 : %2")
                   .arg(QLatin1String(operation), reason));
}

void AudioLayerPrivateRtAudioBackend::logFailure(const QString& line)
{
    if (m_inResume)
        m_resumeFailures.lines.append(line);
    else
        writeLog(line);
}

bool AudioLayerPrivateRtAudioBackend::isRunning() const
{
    return m_api->isStreamRunning();
}

void AudioLayerPrivateRtAudioBackend::setFeeder(wyn::AudioFeeder* feeder)
{
    std::lock_guard lock(m_mutex);
    m_feeder = feeder;
    if (!feeder)
        m_state = Stopped;
}

int AudioLayerPrivateRtAudioBackend::state()
{
    int state = isRunning() ? Playing : Stopped;
    if (!m_feeder.load() || m_ended.load())
        state = Stopped;
    m_state = state;
    return state;
}

void AudioLayerPrivateRtAudioBackend::stop()
{
    if (m_ended.load()) {
        // A feeder that ended, by itself or by a stop, is played out and its stream stopped once
        // idle; the next play goes on on the stream while it runs.
        m_state = Stopped;
        return;
    }
    if (m_state == Stopped)
        return;
    // Without the mutex: a callback stuck inside the feeder must not hold up the GUI thread.
    // The feeder cannot go away meanwhile, since only the GUI thread deletes feeders.
    if (midiEnabled())
        midiBackend()->resetAll();
    // Taken first: the audio thread lets go of the feeder as soon as it sees the stop.
    wyn::AudioFeeder* feeder = m_feeder.load();
    // Before the feeder hears of it: the end the audio thread makes is a stop.
    m_stopAsked = true;
    if (feeder)
        feeder->stop();
    m_sinceNotify = 0;
}

void AudioLayerPrivateRtAudioBackend::suspend()
{
    m_started = false;
    if (midiEnabled()) {
        midiBackend()->allSoundOff();
        midiBackend()->resetAll();
    }
    if (isRunning())
        abortStream("suspend");
    m_state = Suspended;
}

void AudioLayerPrivateRtAudioBackend::abortStream(const char* operation)
{
    const bool wasOpen = m_api->isStreamOpen();
    try {
        m_api->abortStream();
    } catch (const AudioDeviceError& error) {
        deviceCallFailed(operation, error, wasOpen);
    }
}

void AudioLayerPrivateRtAudioBackend::resume()
{
    // What fails from here on is the caller's to log: it may try again on a fresh client.
    m_resumeFailures = {};
    m_inResume = true;
    const auto endOfResume = qScopeGuard([this] { m_inResume = false; });
    m_started = false;
    // A lost stream is dead: it is opened anew, on the device as it is now.
    if (m_lost.load())
        closeStream();
    // Opened outside the mutex: no callback runs while the stream is closed, and the opening
    // hands the new rate and stage over under the mutex itself.
    m_openFailed = !m_api->isStreamOpen() && !openCurrentDevice();
    {
        std::lock_guard lock(m_mutex);
        m_ended = false;
        m_stopAsked = false;
        m_idle = false;
        if (m_openFailed) {
            logFailure(QStringLiteral("[AudioLayer] Failed to resume stream"));
            return;
        }
        // The feeder before, ended or still playing, may have left frames in the stage.
        m_stage.reset();
        m_tailPlain = m_fadeLeft = m_fadeLength = m_silenceBeforeIdle = 0;
        m_silenceLeft = m_streamRate.load() * StartSilenceMs / 1000;
        if (wyn::AudioFeeder* feeder = m_feeder.load())
            feeder->play();
    }
    m_state = Playing;
    // A stream still running after its feeder's end goes on with the new one: what the device
    // holds of the end is heard, nothing waits for it, and no stop of the device layer can be
    // under way (only this thread stops the stream, and its stops have taken effect).
    if (isRunning()) {
        m_started = true;
        return;
    }
    try {
        m_api->startStream();
        m_started = true;
    } catch (const AudioDeviceError& error) {
        // A stream that does not start is of no more use, whatever its device layer makes of it
        // (its sound server went away, and maybe came back, while it stood stopped; the call did
        // not answer in time): it is closed, and the play counts as one that could not open,
        // which the caller tries once more on a fresh look at the sound system. The feeder has
        // not been pulled and stays set.
        logError("resume", error);
        closeStream();
        m_openFailed = true;
    }
}

bool AudioLayerPrivateRtAudioBackend::rescan()
{
    if (m_api->isStreamOpen() || !m_api->rescan())
        return false;
    setCurrentDevice(-1);
    return true;
}

void AudioLayerPrivateRtAudioBackend::checkStream()
{
    // Idle until the next resume(), which only this thread calls.
    if (m_idle.load()) {
        if (m_api->isStreamOpen())
            closeIdleStream();
        return;
    }
    // A feeder that ended, or one stopped on purpose, has let the stream stop: no loss.
    if (!m_started || m_lost.load() || m_ended.load() || !m_feeder.load())
        return;
    if (isRunning() && !m_api->dropStalledStream(std::max(StalledStreamMs, 8 * bufferPeriodMs())))
        return;
    m_started = false;
    streamLost();
}

void AudioLayerPrivateRtAudioBackend::closeIdleStream()
{
    m_started = false;
    // Stopped once the device has played what it holds (the fade and the silence after it),
    // however long the sound server holds it: an abort would drop it, and with it the fade.
    if (isRunning()) {
        const bool wasOpen = m_api->isStreamOpen();
        try {
            m_api->stopStream();
        } catch (const AudioDeviceError& error) {
            deviceCallFailed("checkStream", error, wasOpen);
        }
    }
    // Closed, so that the sound server holds nothing of an idle player: no stream that keeps its
    // sink awake, no ports. The next resume() opens it anew.
    try {
        if (m_api->isStreamOpen())
            m_api->closeStream();
    } catch (const AudioDeviceError& error) {
        logError("checkStream", error);
    }
}

void AudioLayerPrivateRtAudioBackend::shutdown()
{
    m_started = false;
    if (midiEnabled())
        midiBackend()->resetAll();
    if (isRunning())
        abortStream("shutdown");
}

QList<int> AudioLayerPrivateRtAudioBackend::deviceList()
{
    QList<int> devices;
    try {
        const unsigned count = m_api->deviceCount();
        for (unsigned i = 0; i < count; ++i)
            if (firstUsableRate(m_api->deviceInfo(i)) != 0)
                devices.append(int(i));
        m_deviceSeen = m_deviceSeen || !devices.isEmpty();
    } catch (const AudioDeviceError& error) {
        logError("deviceList", error);
    }
    return devices;
}

QString AudioLayerPrivateRtAudioBackend::deviceName(int index)
{
    try {
        if (index >= 0) {
            const AudioDeviceInfo info = m_api->deviceInfo(unsigned(index));
            if (info.probed)
                return info.name;
        }
    } catch (const AudioDeviceError&) {
    }
    return QStringLiteral("<none>");
}

unsigned AudioLayerPrivateRtAudioBackend::bestSampleRate(int device)
{
    try {
        return device < 0 ? 0 : firstUsableRate(m_api->deviceInfo(unsigned(device)));
    } catch (const AudioDeviceError& error) {
        logError("bestSampleRate", error);
        return 0;
    }
}

int AudioLayerPrivateRtAudioBackend::deviceInUse()
{
    if (m_currentDevice != -1)
        return m_currentDevice;
    try {
        return defaultDevice();
    } catch (const AudioDeviceError& error) {
        logError("deviceInUse", error);
        return -1;
    }
}

int AudioLayerPrivateRtAudioBackend::defaultDevice()
{
    const unsigned count = m_api->deviceCount();
    if (count == 0)
        return -1;
    // A sound server may name as its default a device without outputs (PulseAudio, when two of
    // its sinks share a description, a sink's monitor).
    const auto hasOutputs = [this](unsigned device) {
        const AudioDeviceInfo info = m_api->deviceInfo(device);
        return info.probed && info.outputChannels >= 2;
    };
    const unsigned system = m_api->defaultOutputDevice();
    if (system < count) {
        // A probe that fails tells nothing of the outputs (a busy JACK server may refuse the
        // probe's own client for a moment): the default is then taken as the system names it.
        const AudioDeviceInfo info = m_api->deviceInfo(system);
        if (!info.probed || info.outputChannels >= 2)
            return int(system);
    }
    for (unsigned i = 0; i < count; ++i)
        if (hasOutputs(i))
            return int(i);
    return -1;
}

bool AudioLayerPrivateRtAudioBackend::openCurrentDevice()
{
    // A sound server that is settling may refuse an open for a moment (a JACK server just
    // started, or one whose device list still holds the ports of a stream of ours just closed,
    // which shifts the devices under the open; a busy one): it is tried again after a short while
    // before it counts as failed.
    // A stream lost (its server gone or frozen) is not waited for.
    const int attempts = m_deviceSeen && !m_lost.load() ? OpenAttemptsAfterAnOpen : OpenAttempts;
    int waitMs = RetryOpenAfterMs;
    for (int attempt = 1;; ++attempt) {
        bool streamRefused = false;
        try {
            const bool opened = openDevice(streamRefused);
            m_deviceSeen = m_deviceSeen || opened;
            return opened;
        } catch (const AudioDeviceError& error) {
            if (attempt < attempts) {
                QThread::msleep(unsigned(waitMs));
                waitMs *= 2;
                continue;
            }
            if (streamRefused)
                logFailure(QStringLiteral("[AudioEngine]Can't open STREAM"));
            logError("openCurrentDevice", error);
            return false;
        }
    }
}

bool AudioLayerPrivateRtAudioBackend::openDevice(bool& streamRefused)
{
    // No device with outputs at all (no sound server, no card): nothing to open.
    int device = defaultDevice();
    if (device == -1)
        throw AudioDeviceError("no output device");
    unsigned rate = firstUsableRate(m_api->deviceInfo(unsigned(device)));
    if (m_currentDevice != -1) {
        if (unsigned(m_currentDevice) >= m_api->deviceCount())
            return false;
        if (const unsigned own = firstUsableRate(m_api->deviceInfo(unsigned(m_currentDevice)));
            own != 0) {
            device = m_currentDevice;
            rate = own;
        } else {
            setCurrentDevice(device);
        }
    }
    if (rate == 0) {
        writeLog(QStringLiteral("[AudioEngine]Stream SampleRate 0 for dev_id : %1").arg(device));
        rate = 44100;
    }
    const QSettings settings = userSettings();
    const unsigned flags =
        intSetting(settings, QStringLiteral("wyn/schedule_realtime"), 0, INT_MIN, INT_MAX) != 0
            ? AudioDeviceApi::RealtimeScheduling
            : 0;
    unsigned frames = RequestedBufferFrames;
    // The new stream waits for resume() to start it.
    m_started = false;
    if (isRunning())
        abortStream("openCurrentDevice");
    streamRefused = true;
    // Closing ends the audio thread's callbacks of the old stream.
    if (m_api->isStreamOpen())
        m_api->closeStream();
    m_api->openStream(unsigned(device), rate, &frames, flags, this);
    const unsigned granted = m_api->streamSampleRate();
    {
        // The rate and the stage go over together, as a feeder does.
        std::lock_guard lock(m_mutex);
        m_bufferFrames = frames;
        m_stage.reset();
        m_tailPlain = m_fadeLeft = m_fadeLength = m_silenceBeforeIdle = 0;
        m_streamRate = granted;
        m_stage.setDeviceRate(granted);
        m_lost = false;
    }
    writeLog(report());
    writeLog(QStringLiteral("[AudioEngine]Stream SampleRate : %1").arg(m_streamRate.load()));
    writeLog(
        QStringLiteral("[AudioEngine]Stream BufferFrameCount : %1").arg(m_bufferFrames.load()));
    return true;
}

bool AudioLayerPrivateRtAudioBackend::closeStream()
{
    m_started = false;
    if (isRunning())
        abortStream("closeStream");
    try {
        if (m_api->isStreamOpen())
            m_api->closeStream();
    } catch (const AudioDeviceError& error) {
        logError("closeStream", error);
    }
    return true;
}

QString AudioLayerPrivateRtAudioBackend::report()
{
    QString text;
    const QString indent(34, QLatin1Char(' '));
    auto line = [&](const char* label, const QString& value, const char* end = "") {
        text += indent + QString::fromLatin1(label).leftJustified(15) + QStringLiteral(": ") +
                value + QLatin1String(end) + QLatin1Char('\n');
    };
    try {
        const unsigned count = m_api->deviceCount();
        for (unsigned i = 0; i < count; ++i) {
            text += QStringLiteral("\n====== device %1 : ========\n").arg(i);
            const AudioDeviceInfo info = m_api->deviceInfo(i);
            if (!info.probed) {
                text += QStringLiteral("can't be probbed\n");
                continue;
            }
            line("probed", QStringLiteral("1"), " ");
            text += QLatin1Char(' ');
            line("name", info.name);
            line("outputChannels", QString::number(info.outputChannels));
            line("inputChannels", QString::number(info.inputChannels), ";");
            line("duplexChannels", QString::number(info.duplexChannels), ";");
            line("isDefaultOutput", QString::number(int(info.isDefaultOutput)), ";");
            line("isDefaultInput", QString::number(int(info.isDefaultInput)), ";");
            text += QStringLiteral("supported samplerates : ");
            for (unsigned rate : info.sampleRates)
                text += QStringLiteral("%1 ").arg(rate);
            text += QStringLiteral("\nnativeformat%1\n").arg(info.nativeFormats);
        }
    } catch (const AudioDeviceError& error) {
        logError("report", error);
    }
    return text;
}

wyn::AudioFeeder* AudioLayerPrivateRtAudioBackend::abandonFeeder()
{
    m_started = false;
    if (isRunning())
        abortStream("abandonFeeder");
    // The audio thread may still be stuck inside the feeder holding the mutex: the end is
    // marked without it, so state() answers Stopped from here on.
    m_ended = true;
    return m_feeder.exchange(nullptr);
}

int AudioLayerPrivateRtAudioBackend::bufferPeriodMs() const
{
    const unsigned rate = m_streamRate.load();
    return rate ? int(1000u * m_bufferFrames.load() / rate) : 0;
}

void AudioLayerPrivateRtAudioBackend::streamLost()
{
    // Outside render(), and the stream is dead: waiting for the GUI thread's brief hand-overs
    // costs no sound.
    std::lock_guard lock(m_mutex);
    m_lost = true;
    m_ended = true;
    wyn::AudioFeeder* feeder = m_feeder.exchange(nullptr);
    // The loss first, so that whoever hears of the feeder's end knows why it ended.
    emit outputLost();
    if (feeder)
        emit feederEnded(feeder);
}

void AudioLayerPrivateRtAudioBackend::render(std::int16_t* output, unsigned frames)
{
    const float rateKHz = float(m_streamRate.load()) / 1000.0f;
    const unsigned sent = m_sinceNotify.fetch_add(frames) + frames;
    if (rateKHz * 50.0f < float(sent)) {
        m_sinceNotify = 0;
        emit notify();
    }
    std::fill(output, output + std::size_t(frames) * 2, std::int16_t(0));

    std::unique_lock lock(m_mutex, std::try_to_lock);
    // The GUI thread is handing a feeder or a stream over: this buffer stays silent.
    if (!lock.owns_lock())
        return;
    wyn::AudioFeeder* feeder = m_feeder.load();
    if (!feeder || m_ended) {
        // A feeder that ended within the start's silence is heard after it.
        const unsigned silence = std::min(frames, m_silenceLeft);
        m_silenceLeft -= silence;
        playTail(output + std::size_t(silence) * 2, frames - silence);
        // Once the end has been played out, the stream is idle and the GUI thread stops it.
        if (m_silenceBeforeIdle > 0 && m_tailPlain == 0 && m_fadeLeft == 0) {
            m_silenceBeforeIdle -= std::min(m_silenceBeforeIdle, frames);
            if (m_silenceBeforeIdle == 0) {
                m_idle = true;
                emit streamIdle();
            }
        }
        return;
    }
    std::int64_t position = m_position.load();
    const std::int64_t reported = feeder->currentPosInSample();
    if (std::llabs(reported - position) >= std::int64_t(frames))
        position = reported;

    const unsigned silence = std::min(frames, m_silenceLeft);
    m_silenceLeft -= silence;
    // Never ask for more than the output ring can take beside what it holds.
    const int wanted = std::min(int(frames - silence), AudioResampleStage::Capacity / 2);
    // Frames pulled ahead of those played: a stop has them to fade out.
    const int ahead = int(m_streamRate.load() * StopFadeMs / 1000);
    const int chunk = std::min(wanted + ahead, MaxFeederFrames);
    float* channels[2] = {m_leftInput.get(), m_rightInput.get()};
    std::int64_t fed = 0;
    // A stop fades from what the stage holds, without waiting for the feeder to answer it.
    bool ended = m_stopAsked.load();
    while (!ended && m_stage.output().size() < wanted + ahead) {
        const int answer = (*feeder)(channels, 2, chunk);
        if (answer <= 0) {
            ended = true;
            break;
        }
        const int taken = std::min(answer, chunk);
        m_stage.input().store(channels, taken);
        fed += taken;
        m_stage.process();
    }

    MidiOutBackend* midi = midiBackend();
    if (midi && midiEnabled()) {
        const auto toMs = [](std::int64_t frame) {
            return int(frame * 1000 / AudioResampleStage::SourceRate);
        };
        midi->setWindow(toMs(position), toMs(position + fed));
        midi->processWindow();
        position += fed;
    } else if (midi) {
        midi->tryResetAll();
    }
    m_position = position;

    if (!ended) {
        m_stage.output().fetch(output + std::size_t(silence) * 2, wanted, 2);
        return;
    }
    // What the stage holds is heard, after a stop with its last frames falling to silence; of a
    // feeder stopped within the start's silence nothing is.
    const unsigned held =
        m_stopAsked.load() && m_silenceLeft > 0 ? 0 : unsigned(m_stage.output().size());
    m_fadeLength = m_stopAsked.load() ? std::min(held, unsigned(ahead)) : 0;
    m_fadeLeft = m_fadeLength;
    m_tailPlain = held - m_fadeLength;
    m_silenceBeforeIdle = std::max(m_streamRate.load() * IdleSilenceMs / 1000,
                                   IdleSilenceBuffers * m_bufferFrames.load());
    playTail(output + std::size_t(silence) * 2, unsigned(wanted));
    // A feeder abandoned while this callback was inside it has had its end reported already.
    const bool abandoned = m_feeder.load() != feeder;
    m_ended = true;
    m_feeder = nullptr;
    // Reported under the mutex, so that a setFeeder() or resume() that follows comes after it.
    if (!abandoned)
        emit feederEnded(feeder);
    // The stream runs on with silence, so that the next feeder can play on it at once; it is
    // never stopped from here (the device layer would stop it behind the GUI thread's back), and
    // never aborted (what the device holds, the end or the fade, would not be heard).
}

void AudioLayerPrivateRtAudioBackend::playTail(std::int16_t* output, unsigned frames)
{
    AudioRingBuffer& held = m_stage.output();
    const unsigned plain = std::min(frames, m_tailPlain);
    held.fetch(output, int(plain), 2);
    m_tailPlain -= plain;
    std::int16_t* fading = output + std::size_t(plain) * 2;
    const unsigned count = std::min(frames - plain, m_fadeLeft);
    held.fetch(fading, int(count), 2);
    for (unsigned i = 0; i < count; ++i) {
        const float gain = float(m_fadeLeft - i - 1) / float(m_fadeLength);
        fading[2 * i] = std::int16_t(std::lround(float(fading[2 * i]) * gain));
        fading[2 * i + 1] = std::int16_t(std::lround(float(fading[2 * i + 1]) * gain));
    }
    m_fadeLeft -= count;
}
