#pragma once

namespace kv {
class Score;
class Track;
} // namespace kv

// The score views a document view shows, kept in the score's view collection: view 0 the full
// score with one track view group per track, view n (n >= 1) track n - 1 alone. Whoever creates
// them owns them and deletes them with deleteAll() before the score goes.
class StandardScoreViews
{
public:
    // Track-view type bits of a new group for the track: the older native format's display
    // bytes when the track carries them (notation from byte 1, tablature from byte 2 for a
    // stringed track), otherwise notation, plus tablature for a stringed track.
    static int trackViewTypes(const kv::Track& track);
    // The rule for tracks added later: the track's own display settings (notation, and
    // tablature on a stringed track), notation when both are off.
    static int newTrackViewTypes(const kv::Track& track);

    // Deletes the collection's views, then creates the standard ones. A score without tracks
    // gets one empty "Full score" view. The active view is left unset.
    static void create(kv::Score& score);
    // Takes every view out of the collection and deletes it.
    static void deleteAll(kv::Score& score);

    // Keep the standard views in step with the score's tracks, so that view i + 1 shows track i.
    // Track t is new: a group in the full score and its own view at t + 1.
    static void trackAdded(kv::Score& score, int track);
    // Track t goes: its group leaves the full score, its view is deleted and the later views'
    // groups are renumbered.
    static void trackRemoved(kv::Score& score, int track);
    // Tracks a and b changed places: their views and full-score groups follow.
    static void tracksSwapped(kv::Score& score, int a, int b);
};
