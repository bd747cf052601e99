/*
 * One notation view of a track, which reaches its track through the owning group and finds its
 * place in the score view by walking the groups.
 */
#include "kv/trackview.h"

#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"

namespace kv {

TrackView::TrackView(TrackViewGroup* group, Type type) : m_group(group), m_type(type) {}

Track* TrackView::track() const
{
    return m_group->track();
}

// The result counts staves, not views: when a two-staff track shows notation and tablature, the
// tablature view's index is 2 higher than the notation's. Hidden groups take no space, and a
// missing track counts as one staff.
int TrackView::computeIndex() const
{
    const ScoreView* view = m_group->scoreView();
    if (!view || !m_group->isVisible())
        return -1;
    int index = 0;
    for (int g = 0; g < view->trackViewGroupCount(); ++g) {
        const TrackViewGroup* group = view->trackViewGroup(g);
        if (!group->isVisible())
            continue;
        for (int i = 0; i < group->trackViewCount(); ++i) {
            const TrackView* tv = group->trackView(i);
            if (tv == this)
                return index;
            const Track* t = tv->track();
            index += t ? t->staffCount() : 1;
        }
    }
    return -1;
}

bool TrackView::isAlone() const
{
    return m_group->trackViewCount() == 1;
}

} // namespace kv
