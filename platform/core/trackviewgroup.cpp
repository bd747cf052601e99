/*
 * Owns the notation views of one track within a score view. The track is looked up by index on
 * each call, so it may be null.
 */
#include "kv/trackviewgroup.h"

#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/trackview.h"

namespace kv {

TrackViewGroup::TrackViewGroup(ScoreView* view, int trackIndex, int types)
    : m_view(view), m_trackIndex(trackIndex)
{
    setTypes(types);
}

TrackViewGroup::~TrackViewGroup() = default;

Track* TrackViewGroup::track() const
{
    Score* score = m_view ? m_view->parentScore() : nullptr;
    return score ? score->track(m_trackIndex) : nullptr;
}

void TrackViewGroup::setTypes(int types)
{
    types &= TrackView::StandardNotation | TrackView::Tablature | TrackView::Slash;
    // The emptiness test lets the constructor's call build the views even if m_types already holds
    // the requested value.
    if (types == m_types && !m_trackViews.empty())
        return;
    m_types = types;
    // Rebuilding destroys the old views, so pointers obtained earlier become invalid. The new
    // order is fixed by the list below: notation with slash puts slash at index 1.
    m_trackViews.clear();
    for (TrackView::Type t :
         {TrackView::StandardNotation, TrackView::Tablature, TrackView::Slash}) {
        if (types & t)
            m_trackViews.push_back(std::make_unique<TrackView>(this, t));
    }
}

TrackView* TrackViewGroup::trackView(int index) const
{
    if (index < 0 || index >= trackViewCount())
        return nullptr;
    return m_trackViews[std::size_t(index)].get();
}

TrackView* TrackViewGroup::trackViewOfType(int type) const
{
    for (const auto& tv : m_trackViews) {
        if (tv->type() == type)
            return tv.get();
    }
    return nullptr;
}

int TrackViewGroup::indexOf(const TrackView* trackView) const
{
    for (int i = 0; i < trackViewCount(); ++i) {
        if (m_trackViews[std::size_t(i)].get() == trackView)
            return i;
    }
    return -1;
}

} // namespace kv
