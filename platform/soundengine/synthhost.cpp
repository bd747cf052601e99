#include "soundengine/synthhost.h"

#include "wyn/soundengine.h"

#include <fluidsynth.h>

#include <QFileInfo>

namespace wyn {

namespace {
void quietLog(int, const char*, void*) {}
} // namespace

SynthHost& SynthHost::instance()
{
    static SynthHost host;
    return host;
}

SynthHost::~SynthHost()
{
    if (fluid_synth_t* s = m_synth.exchange(nullptr))
        delete_fluid_synth(s);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

bool SynthHost::createSynth(QString* error)
{
    m_settings = new_fluid_settings();
    if (!m_settings) {
        if (error)
            *error = QStringLiteral("The synthesizer could not be set up.");
        return false;
    }
    fluid_settings_setnum(m_settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(m_settings, "synth.audio-groups", kAudioGroups);
    fluid_settings_setint(m_settings, "synth.audio-channels", kAudioGroups);
    fluid_settings_setint(m_settings, "synth.midi-channels", kMidiChannels);
    fluid_settings_setint(m_settings, "synth.polyphony", 512);
    fluid_settings_setnum(m_settings, "synth.gain", 0.5);
    fluid_settings_setint(m_settings, "synth.reverb.active", 0);
    fluid_settings_setint(m_settings, "synth.chorus.active", 0);
    fluid_settings_setint(m_settings, "synth.cpu-cores",
                          SoundEngine::getInstance().isMultiThreadingEnabled() ? 2 : 1);
    fluid_synth_t* s = new_fluid_synth(m_settings);
    if (!s) {
        if (error)
            *error = QStringLiteral("The synthesizer could not be created.");
        return false;
    }
    m_synth.store(s, std::memory_order_release);
    return true;
}

bool SynthHost::ensureLoaded(QString* error)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_synth.load() && m_soundFontId.load() >= 0)
            return true;
    }
    const QString path = soundFontPath();
    return loadSoundFont(path.isEmpty() ? SoundEngine::defaultSoundFontPath() : path, error);
}

bool SynthHost::loadSoundFont(const QString& path, QString* error)
{
    std::lock_guard lock(m_mutex);
    // Problems come back to the caller as messages; the library's own log stays quiet.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quietLog, nullptr);
    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    if (!info.isFile() || !info.isReadable()) {
        if (error)
            *error = QStringLiteral("The sound bank \"%1\" cannot be read.").arg(path);
        return false;
    }
    if (!fluid_is_soundfont(native.constData())) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a SoundFont file.").arg(path);
        return false;
    }
    if (!m_synth.load() && !createSynth(error))
        return false;
    fluid_synth_t* s = m_synth.load();
    const int id = fluid_synth_sfload(s, native.constData(), 1);
    if (id == FLUID_FAILED) {
        if (error)
            *error = QStringLiteral("The sound bank \"%1\" could not be loaded.").arg(path);
        return false;
    }
    const int old = m_soundFontId.exchange(id);
    if (old >= 0)
        fluid_synth_sfunload(s, old, 1);
    m_path = path;
    return true;
}

void SynthHost::process(int frames, int outputCount, float** outputs)
{
    fluid_synth_t* s = synth();
    if (!s || frames <= 0)
        return;
    fluid_synth_process(s, frames, 0, nullptr, outputCount, outputs);
    m_renderedFrames += frames;
}

void SynthHost::restart()
{
    fluid_synth_t* s = synth();
    if (!s)
        return;
    fluid_synth_system_reset(s);
    constexpr int kBlock = 64;
    const int leftover = static_cast<int>((kBlock - m_renderedFrames % kBlock) % kBlock);
    if (leftover > 0) {
        float scratch[2][kBlock];
        float* outs[2] = {scratch[0], scratch[1]};
        fluid_synth_process(s, leftover, 0, nullptr, 2, outs);
        m_renderedFrames += leftover;
    }
}

QString SynthHost::soundFontPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

} // namespace wyn
