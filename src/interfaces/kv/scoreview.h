#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kv {

class Score;
class ScoreCursor;
class TrackView;
class TrackViewGroup;

// A way to show a score: an ordered list of track-view groups, one per shown track. The full
// score shows every track (multi-track); a single-track view shows one. Not owned by the score:
// whoever creates a view deletes it after taking it out of the score's collection.
class ScoreView
{
public:
    ScoreView();
    ~ScoreView();
    ScoreView(const ScoreView&) = delete;
    ScoreView& operator=(const ScoreView&) = delete;

    const std::string& name() const { return m_name; }
    // Announces ScoreViewRenamed when the view is in its score's collection.
    void setName(const std::string& name);

    Score* parentScore() const { return m_score; }
    // Null is allowed: the view then reaches no score.
    void _setParentScore(Score* score) { m_score = score; }
    // The parent score's cursor, or null without a score.
    ScoreCursor* cursor() const;

    int trackViewGroupCount() const { return int(m_groups.size()); }
    TrackViewGroup* trackViewGroup(int index) const;
    // Inserts a group for a track newly at trackIndex with its type bits, keeping the groups
    // ordered by track index; groups of tracks from trackIndex on move up by one. Null for a
    // negative index.
    TrackViewGroup* insertAccordingToTrackIndex(int trackIndex, int typeBits);
    // Removes the group of a track and shifts the track index of the later groups down by one
    // (the track itself was removed). False when no group shows that track.
    bool removeTrackViewGroupAtTrackIndex(int trackIndex);
    // Exchanges two groups by position.
    bool swapTrackViewGroup(int a, int b);
    bool containsTrackIndex(int trackIndex) const;
    // The group of a track, or null.
    TrackViewGroup* trackViewGroupOfTrack(int trackIndex) const;
    // The first track view of a track's group, or null.
    TrackView* findFirstViewOfTrack(int trackIndex) const;

    // More than one group: the full-score view.
    bool isMultiTrack() const { return m_groups.size() > 1; }
    bool isMultiRest() const { return m_multiRest; }
    // Announces ScoreViewMultiRest on a change when the view is in its score's collection.
    void setMultiRest(bool on);

    // Puts the score cursor on a track, view type, bar and staff, announcing one move.
    bool moveCursorTo(int trackIndex, int viewType, int barIndex, int staffIndex);

private:
    int indexInCollection() const;

    std::string m_name;
    Score* m_score = nullptr;
    bool m_multiRest = false;
    std::vector<std::unique_ptr<TrackViewGroup>> m_groups;
};

} // namespace kv
