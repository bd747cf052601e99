#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

namespace wyn {

// The one FluidSynth instance of the process, rendering offline (no audio driver) at 44.1 kHz
// with its reverb and chorus off (the mixer adds its own), kAudioGroups stereo outputs and
// kMidiChannels channels: MIDI channel c renders into output group c % kAudioGroups.
class SynthHost
{
public:
    static constexpr int kAudioGroups = 32;
    static constexpr int kMidiChannels = 256;
    static constexpr int kChannelsPerGroup = kMidiChannels / kAudioGroups;

    static SynthHost& instance();

    // Creates the synth and loads the chosen SoundFont when not done yet: the one given to
    // loadSoundFont(), else the engine's file system's "Data/Soundbanks/default.sf2" when it
    // has one, else the system's General MIDI bank. Not on the audio thread (it reads the
    // file). Returns false with the reason in error.
    bool ensureLoaded(QString* error = nullptr);
    // Replaces the SoundFont; the old one is dropped once the new one loaded. A relative path
    // is read through the engine's file system (SoundEngine::setFileSystem).
    bool loadSoundFont(const QString& path, QString* error = nullptr);
    // Creates the synth afresh with the engine's multi-threading setting and the same
    // SoundFont. Renderers see a new generation() and set their channels up again. GUI thread.
    bool recreate(QString* error = nullptr);
    // Changes with every new synth. Any thread.
    int generation() const { return m_generation.load(std::memory_order_acquire); }
    // Held by the audio thread while it renders (try_lock only, never waiting) and by
    // recreate() while it swaps the synth.
    std::mutex& renderMutex() { return m_renderMutex; }
    QString soundFontPath() const;
    // Null until ensureLoaded() succeeded. Any thread.
    fluid_synth_t* synth() const { return m_synth.load(std::memory_order_acquire); }
    int soundFontId() const { return m_soundFontId.load(); }

    // Renders frames into the group outputs (2 per group, added to what they hold). Audio thread.
    void process(int frames, int outputCount, float** outputs);
    // Resets every channel and brings the synth to the start of one of its internal blocks, so
    // that what is rendered next does not depend on what was rendered before. Audio thread.
    void restart();

private:
    SynthHost() = default;
    ~SynthHost();
    fluid_synth_t* createSynth(QString* error);
    // Loads into synth s; returns the SoundFont id or -1.
    static int load(fluid_synth_t* s, const QString& path, QString* error);

    mutable std::mutex m_mutex;
    std::mutex m_renderMutex;
    std::atomic<int> m_generation{0};
    fluid_settings_t* m_settings = nullptr;
    std::atomic<fluid_synth_t*> m_synth{nullptr};
    std::atomic<int> m_soundFontId{-1};
    std::int64_t m_renderedFrames = 0; // since creation; the synth renders in blocks of 64
    QString m_path;                    // as given
    QString m_loadedName;              // as handed to the synth
};

} // namespace wyn
