#pragma once

#include "wyn/automationcontainer_impl.h"
#include "wyn/noteautomation_impl.h"
#include "wyn/timeline.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace wyn {

class EffectsChain;

// The player of one track: its MIDI channels on the shared synth, its effects chain with the
// channel strip, its playback state and the note event filters (process type 4).
class Musician : public AutomationContainer_impl
{
public:
    Musician(int trackIndex, const TimelineTrack& track, std::vector<int> channels);
    ~Musician() override;

    int trackIndex() const { return m_trackIndex; }
    QString name() const { return m_name; }
    EffectsChain* getActiveEffectsChain() const { return m_chain.get(); }
    const std::vector<int>& channels() const { return m_channels; }

    // Mute and solo as the score's track playback state gives them. Any thread.
    void setPlaybackState(PlaybackState state);
    PlaybackState playbackState() const;
    bool isMuted() const { return playbackState() == PlaybackState::Mute; }
    bool isSolo() const { return playbackState() == PlaybackState::Solo; }

    // Tells the filters that a note starts or ends. Audio thread.
    void notifyNote(const TimelineNote& note, int midiKey, AutomationCallBackState state);

private:
    int m_trackIndex;
    QString m_name;
    std::vector<int> m_channels;
    std::unique_ptr<EffectsChain> m_chain;
    std::atomic<int> m_playback{0};
    NoteAutomation_impl m_noteAutomation;
};

} // namespace wyn
