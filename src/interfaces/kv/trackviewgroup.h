#pragma once

#include <memory>
#include <vector>

namespace kv {

class ScoreView;
class Track;
class TrackView;

// The staves shown for one track in a score view: a set of track-view types (bit 0 standard
// notation, bit 1 tablature, bit 2 slash) and a visibility flag. Its track views are kept in
// type order and rebuilt when the types change. Owned by its score view.
class TrackViewGroup
{
public:
    TrackViewGroup(ScoreView* view, int trackIndex, int types);
    ~TrackViewGroup();
    TrackViewGroup(const TrackViewGroup&) = delete;
    TrackViewGroup& operator=(const TrackViewGroup&) = delete;

    ScoreView* scoreView() const { return m_view; }
    int trackIndex() const { return m_trackIndex; }
    void setTrackIndex(int index) { m_trackIndex = index; }
    // The track of the view's parent score, or null.
    Track* track() const;

    int types() const { return m_types; }
    // Only bits 0..2 are kept.
    void setTypes(int types);
    bool hasStandardNotation() const { return (m_types & 1) != 0; }
    bool hasTablature() const { return (m_types & 2) != 0; }
    bool hasSlash() const { return (m_types & 4) != 0; }
    void setStandardNotation(bool on) { setBit(1, on); }
    void setTablature(bool on) { setBit(2, on); }
    void setSlash(bool on) { setBit(4, on); }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    int trackViewCount() const { return int(m_trackViews.size()); }
    // Track view i, or null.
    TrackView* trackView(int index) const;
    // The track view of a type (1, 2 or 4), or null.
    TrackView* trackViewOfType(int type) const;
    // Position of a track view among this group's, or -1.
    int indexOf(const TrackView* trackView) const;

private:
    void setBit(int bit, bool on) { setTypes(on ? (m_types | bit) : (m_types & ~bit)); }

    ScoreView* m_view;
    int m_trackIndex;
    int m_types = 0;
    bool m_visible = true;
    std::vector<std::unique_ptr<TrackView>> m_trackViews;
};

} // namespace kv
