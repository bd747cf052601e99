#pragma once

namespace kv {

class Track;
class TrackViewGroup;

// One kind of staff of a track inside a score view: standard notation, tablature or slash.
// Owned by its group.
class TrackView
{
public:
    enum Type : int
    {
        StandardNotation = 1,
        Tablature = 2,
        Slash = 4
    };

    TrackView(TrackViewGroup* group, Type type);

    Type type() const { return m_type; }
    TrackViewGroup* trackViewGroup() const { return m_group; }
    // The group's track, or null when its index is out of the score.
    Track* track() const;
    // Index of this track view's first staff in the view's staff list: the staves of the track
    // views of the visible groups before it, counted in order. -1 when the group is hidden or
    // has no view.
    int computeIndex() const;
    // The group shows this track view and no other type.
    bool isAlone() const;

private:
    TrackViewGroup* m_group;
    Type m_type;
};

} // namespace kv
