/*
 * Keeps the order of a score's views and remembers which one is active, announcing each change to
 * the score. It stores plain pointers and deletes none of them, so a removed view is simply handed
 * back.
 */
#include "kv/scoreviewcollection.h"

#include "kv/score.h"

#include <algorithm>

namespace kv {

ScoreViewCollection::ScoreViewCollection(Score* score) : m_score(score) {}

ScoreView* ScoreViewCollection::view(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_views[std::size_t(index)];
}

int ScoreViewCollection::indexOf(const ScoreView* view) const
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    return it == m_views.end() ? -1 : int(it - m_views.begin());
}

bool ScoreViewCollection::add(ScoreView* view)
{
    return insert(count(), view);
}

bool ScoreViewCollection::insert(int index, ScoreView* view)
{
    // Refusing a view that is already listed keeps indexOf() unambiguous.
    if (!view || index < 0 || index > count() || indexOf(view) >= 0)
        return false;
    m_views.insert(m_views.begin() + index, view);
    m_score->notify(evt::ScoreViewAdded{index});
    return true;
}

// An unlisted view gives index -1, which the overload below rejects.
bool ScoreViewCollection::remove(ScoreView* view)
{
    return remove(indexOf(view)) != nullptr;
}

ScoreView* ScoreViewCollection::remove(int index)
{
    ScoreView* view = this->view(index);
    if (!view)
        return nullptr;
    m_views.erase(m_views.begin() + index);
    // Cleared before the event, so listeners don't find a removed view still active. The event
    // carries the index the view had.
    if (m_active == view)
        m_active = nullptr;
    m_score->notify(evt::ScoreViewRemoved{index});
    return view;
}

bool ScoreViewCollection::swap(int a, int b)
{
    if (!view(a) || !view(b))
        return false;
    // The active view is held by pointer, so it stays active in its new place.
    std::swap(m_views[std::size_t(a)], m_views[std::size_t(b)]);
    m_score->notify(evt::ScoreViewSwapped{a, b});
    return true;
}

void ScoreViewCollection::clear()
{
    m_views.clear();
    m_active = nullptr;
    m_score->notify(evt::ScoreViewCleared{});
}

// Null is allowed and means no active view, announced with index -1.
bool ScoreViewCollection::setActiveView(ScoreView* view)
{
    const int index = indexOf(view);
    if (view && index < 0)
        return false;
    m_active = view;
    m_score->notify(evt::ScoreViewActivated{index});
    return true;
}

// A bad index fails here instead of clearing the active view.
bool ScoreViewCollection::setActiveView(int index)
{
    ScoreView* v = view(index);
    return v ? setActiveView(v) : false;
}

} // namespace kv
