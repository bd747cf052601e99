#pragma once

#include <vector>

namespace kv {

class Score;
class ScoreView;

// The score views of a score, in order, and the active one. The views are not owned: the
// caller that adds a view deletes it after taking it out. Each change is announced on the score.
class ScoreViewCollection
{
public:
    explicit ScoreViewCollection(Score* score);
    ScoreViewCollection(const ScoreViewCollection&) = delete;
    ScoreViewCollection& operator=(const ScoreViewCollection&) = delete;

    int count() const { return int(m_views.size()); }
    ScoreView* view(int index) const;
    int indexOf(const ScoreView* view) const;

    // Null views and views already in the collection are refused.
    bool add(ScoreView* view);
    // Inserts before index (index == count appends).
    bool insert(int index, ScoreView* view);
    // Takes the view out without deleting it; the active view becomes null when it was this one.
    bool remove(ScoreView* view);
    ScoreView* remove(int index);
    bool swap(int a, int b);
    // Empties the collection without deleting the views.
    void clear();

    // The active view, or null.
    ScoreView* activeView() const { return m_active; }
    // Null or a view of the collection.
    bool setActiveView(ScoreView* view);
    bool setActiveView(int index);

private:
    Score* m_score;
    std::vector<ScoreView*> m_views;
    ScoreView* m_active = nullptr;
};

} // namespace kv
