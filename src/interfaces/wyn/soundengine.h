#pragma once

#include <QString>

#include <atomic>
#include <string>
#include <vector>

class MidiOutBackend;

namespace filesystem {
class FileSystem;
}

namespace wyn {

class WavCache;

// Process-wide engine settings. GUI thread except where noted.
class SoundEngine
{
public:
    static SoundEngine& getInstance();

    static QString defaultSoundFontPath();
    // Where the engine finds its data: a relative SoundFont path is read through it, and its
    // "Data/Soundbanks/default.sf2", when present, replaces the system's General MIDI bank
    // (both when the synth loads its first bank). Not owned; must outlive the engine's use of it.
    static void setFileSystem(filesystem::FileSystem* fileSystem);
    static filesystem::FileSystem* fileSystem();
    // Chooses the General MIDI SoundFont; takes effect at once when the synth is loaded.
    // Returns false with the reason in error when the file cannot be used.
    bool setSoundFontPath(const QString& path, QString* error = nullptr);
    QString soundFontPath() const;

    void setMidiCore(MidiOutBackend* backend) { m_midi.store(backend); }
    // Any thread (read by the audio callback).
    MidiOutBackend* midiBackend() const { return m_midi.load(); }
    // Any thread (read by the audio callback).
    bool isMidiEnabled() const
    {
        return m_midiMode.load(std::memory_order_relaxed) && m_midi.load();
    }
    void setMidiMode(bool enabled) { m_midiMode.store(enabled); }
    void setWynEnabled(bool enabled) { m_wynEnabled.store(enabled); }
    bool isWynEnabled() const { return m_wynEnabled.load(); }
    // Lets the synth render on two processor cores. A change re-creates the synth at once
    // (playback gives a moment of silence). GUI thread.
    void setMultiThreadingEnabled(bool enabled);
    bool isMultiThreadingEnabled() const { return m_multiThreading.load(); }
    void blacklist(const std::string& name) { m_blacklist.push_back(name); }
    const std::vector<std::string>& blacklisted() const { return m_blacklist; }
    WavCache& wavCache();

private:
    SoundEngine();

    std::atomic<MidiOutBackend*> m_midi{nullptr};
    std::atomic<bool> m_midiMode{false};
    std::atomic<bool> m_wynEnabled{true};
    std::atomic<bool> m_multiThreading{false};
    std::vector<std::string> m_blacklist;
};

} // namespace wyn
