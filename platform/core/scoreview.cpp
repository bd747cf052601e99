/*
 * Holds an ordered list of track view groups, each tied to a track by its index. Since the groups
 * store numbers rather than tracks, the insert and remove functions must be called once for each
 * track added to or removed from the score, or the later groups would point at the wrong tracks.
 * Changes of name and multi-rest are announced with the view's place in the score's collection.
 */
#include "kv/scoreview.h"

#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreviewcollection.h"
#include "kv/trackviewgroup.h"

#include <algorithm>

namespace kv {

ScoreView::ScoreView() = default;
ScoreView::~ScoreView() = default;

void ScoreView::setName(const std::string& name)
{
    if (name == m_name)
        return;
    m_name = name;
    const int index = indexInCollection();
    // An index of 0 or more also proves that m_score is set, since indexInCollection() gives -1
    // without a score. A view outside the collection changes silently.
    if (index >= 0)
        m_score->notify(evt::ScoreViewRenamed{index});
}

ScoreCursor* ScoreView::cursor() const
{
    return m_score ? m_score->cursor() : nullptr;
}

TrackViewGroup* ScoreView::trackViewGroup(int index) const
{
    if (index < 0 || index >= trackViewGroupCount())
        return nullptr;
    return m_groups[std::size_t(index)].get();
}

TrackViewGroup* ScoreView::insertAccordingToTrackIndex(int trackIndex, int typeBits)
{
    if (trackIndex < 0)
        return nullptr;
    // A track was inserted at trackIndex: the tracks from there on move up by one.
    for (const auto& g : m_groups) {
        // With groups for tracks 0, 1 and 2, an insert at 1 renumbers them to 0, 2 and 3. The new
        // group 1 then goes in front of group 2, the first with a higher index.
        if (g->trackIndex() >= trackIndex)
            g->setTrackIndex(g->trackIndex() + 1);
    }
    auto at = std::find_if(m_groups.begin(), m_groups.end(),
                           [&](const auto& g) { return g->trackIndex() > trackIndex; });
    auto group = std::make_unique<TrackViewGroup>(this, trackIndex, typeBits);
    TrackViewGroup* raw = group.get();
    m_groups.insert(at, std::move(group));
    return raw;
}

bool ScoreView::removeTrackViewGroupAtTrackIndex(int trackIndex)
{
    auto it = std::find_if(m_groups.begin(), m_groups.end(),
                           [&](const auto& g) { return g->trackIndex() == trackIndex; });
    // Recorded before the erase, which invalidates the iterator.
    const bool found = it != m_groups.end();
    if (found)
        m_groups.erase(it);
    // The track is gone from the score: later tracks move down by one, with or without a group
    // here.
    for (const auto& g : m_groups) {
        // Removing track 1 from groups 0 and 2 returns false, yet group 2 still becomes 1.
        if (g->trackIndex() > trackIndex)
            g->setTrackIndex(g->trackIndex() - 1);
    }
    return found;
}

bool ScoreView::swapTrackViewGroup(int a, int b)
{
    if (a < 0 || b < 0 || a >= trackViewGroupCount() || b >= trackViewGroupCount())
        return false;
    std::swap(m_groups[std::size_t(a)], m_groups[std::size_t(b)]);
    return true;
}

bool ScoreView::containsTrackIndex(int trackIndex) const
{
    return trackViewGroupOfTrack(trackIndex) != nullptr;
}

TrackViewGroup* ScoreView::trackViewGroupOfTrack(int trackIndex) const
{
    for (const auto& g : m_groups) {
        if (g->trackIndex() == trackIndex)
            return g.get();
    }
    return nullptr;
}

TrackView* ScoreView::findFirstViewOfTrack(int trackIndex) const
{
    TrackViewGroup* group = trackViewGroupOfTrack(trackIndex);
    return group ? group->trackView(0) : nullptr;
}

void ScoreView::setMultiRest(bool on)
{
    if (on == m_multiRest)
        return;
    m_multiRest = on;
    const int index = indexInCollection();
    if (index >= 0)
        m_score->notify(evt::ScoreViewMultiRest{index});
}

bool ScoreView::moveCursorTo(int trackIndex, int viewType, int barIndex, int staffIndex)
{
    ScoreCursor* c = cursor();
    if (!c || !m_score->track(trackIndex))
        return false;
    // The separate cursor steps are muted so that listeners get one FollowFlags announcement for
    // the finished move. The staff comes after the track, because setStaffIndex() checks it
    // against the cursor's current track.
    const bool wasBlocked = c->blockSignals(true);
    c->setTrackViewType(viewType);
    const bool moved = c->moveToTrackAndBarIndex(trackIndex, barIndex);
    c->setStaffIndex(staffIndex);
    c->blockSignals(wasBlocked);
    if (moved)
        c->notifyMoved(ScoreCursor::FollowFlags);
    return moved;
}

int ScoreView::indexInCollection() const
{
    return m_score ? m_score->views().indexOf(this) : -1;
}

} // namespace kv
