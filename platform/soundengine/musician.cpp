/*
 * Ties a timeline track to its channels and effects chain: the constructor copies pan, volume and
 * playback state from the track, and notes are later reported to callbacks from here.
 */
#include "wyn/musician.h"

#include "effects/devirozoeffect.h"
#include "wyn/effectschain.h"

namespace wyn {

namespace {
constexpr int kStripPan = 11;
constexpr int kStripVolume = 12;
} // namespace

Musician::Musician(int trackIndex, const TimelineTrack& track, std::vector<int> channels)
    : m_trackIndex(trackIndex), m_name(QString::fromStdString(track.name)),
      m_channels(std::move(channels)), m_chain(std::make_unique<EffectsChain>(track.name))
{
    m_chain->getChannelStrip()->setParameter(kStripPan, track.pan);
    m_chain->getChannelStrip()->setParameter(kStripVolume, track.volume);
    m_chain->reset();
    setPlaybackState(track.playback);
}

Musician::~Musician() = default;

void Musician::setPlaybackState(PlaybackState state)
{
    // Relaxed order is enough as long as the state stands alone: it publishes no other data to the
    // reading thread.
    m_playback.store(static_cast<int>(state), std::memory_order_relaxed);
}

PlaybackState Musician::playbackState() const
{
    return static_cast<PlaybackState>(m_playback.load(std::memory_order_relaxed));
}

void Musician::notifyNote(const TimelineNote& note, int midiKey, AutomationCallBackState state)
{
    // One automation object is refilled for each note, so its contents last until the next call.
    m_noteAutomation.set(note.source, midiKey);
    dispatch(&m_noteAutomation, state);
}

} // namespace wyn
