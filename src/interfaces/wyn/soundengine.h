#pragma once

#include <QString>

#include <atomic>
#include <string>
#include <vector>

class MidiOutBackend;

namespace wyn {

class WavCache;

// Process-wide engine settings. GUI thread except where noted.
class SoundEngine
{
public:
    static SoundEngine& getInstance();

    static QString defaultSoundFontPath();
    // Chooses the General MIDI SoundFont; takes effect at once when the synth is loaded.
    // Returns false with the reason in error when the file cannot be used.
    bool setSoundFontPath(const QString& path, QString* error = nullptr);
    QString soundFontPath() const;

    void setMidiCore(MidiOutBackend* backend) { m_midi = backend; }
    MidiOutBackend* midiBackend() const { return m_midi; }
    // Any thread (read by the audio callback).
    bool isMidiEnabled() const { return m_midiMode.load(std::memory_order_relaxed) && m_midi; }
    void setMidiMode(bool enabled) { m_midiMode.store(enabled); }
    void setWynEnabled(bool enabled) { m_wynEnabled.store(enabled); }
    bool isWynEnabled() const { return m_wynEnabled.load(); }
    // Takes effect when the synth is next created.
    void setMultiThreadingEnabled(bool enabled) { m_multiThreading.store(enabled); }
    bool isMultiThreadingEnabled() const { return m_multiThreading.load(); }
    void blacklist(const std::string& name) { m_blacklist.push_back(name); }
    const std::vector<std::string>& blacklisted() const { return m_blacklist; }
    WavCache& wavCache();

private:
    SoundEngine();

    MidiOutBackend* m_midi = nullptr;
    std::atomic<bool> m_midiMode{false};
    std::atomic<bool> m_wynEnabled{true};
    std::atomic<bool> m_multiThreading{false};
    std::vector<std::string> m_blacklist;
};

} // namespace wyn
