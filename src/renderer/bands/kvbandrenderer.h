#pragma once

#include "events/rational.h"

#include <optional>
#include <utility>

class KVPainter;
namespace kv {
class MasterBar;
class MasterTrack;
} // namespace kv
class RenderContext;
class SystemContext;

// The figure a run renderer keeps open while elements follow each other on consecutive
// drawing offsets: nextElement counts, an element is consecutive when exactly one call came
// since the previous one.
struct BandRun
{
    int count = 0;
    bool open = false;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;

    void reset()
    {
        count = 0;
        open = false;
    }
    // Called once per element: whether it directly follows the previous one.
    bool takeConsecutive()
    {
        const bool consecutive = count == 1;
        count = 0;
        return consecutive;
    }
    void start(int x, int y)
    {
        x1 = x2 = x;
        y1 = y2 = y;
        open = true;
    }
    // Open and longer than a point.
    bool drawable() const { return open && (x1 != x2 || y1 != y2); }
};

// x of an element of one of the system's bars set at x (in the coordinates of the system's barX)
// whose ink reaches from x + span.first to x + span.second, kept inside the system: its ink ends
// at the right edge of the system's last bar at the latest, and it begins after the clef, key and
// time signature that open its bar (bandElementXInside).
int bandElementXInSystem(const SystemContext& system, int bar, int x, std::pair<int, int> span);

// One beat element handed to KVBandRenderer::renderBeatElement, in the system's drawing
// coordinates.
struct BandElement
{
    KVPainter* painter = nullptr;
    // x of the element's drawing offset (left of it for an element whose ink would run past
    // the system's end: bandElementXInSystem) and the top of its row.
    int x = 0;
    int y = 0;
    // Horizontal extent of the beats at the offset, and the row's height.
    int width = 0;
    int height = 0;
    // Left extent of the beats at the offset relative to x.
    int left = 0;
    int bar = 0;
    // The system's staff entry, and the group of its band (BandGroup).
    int staff = 0;
    int group = 0;
    utils::rational offset;
    // 0 when the element was registered without one.
    int data = 0;
};

// Draws the elements of one band kind in one system. Each system owns one renderer per kind
// (see KVBandRenderers), made for it and kept as long as the system lives, so a run left open
// by one system's drawing never reaches another's. Sizes are pixels at the system's staff
// space. Constructors touch no resource. The renderer reaches its system only through
// SystemContext and the core only through the system's RenderContext.
//
// Drawing protocol, per staff: beginBand on every renderer; per bar beginBar, then
// renderBarElement of the bar-level bands; per drawing offset visited nextElement on every
// renderer, then renderBeatElement of the beat-level bands with an element there; endBand on
// every renderer. Run renderers join elements on consecutive offsets: exactly one nextElement
// call lies between two of them. GUI thread only; one staff's drawing ends before another's
// begins.
//
// The defaults are those of a renderer that neither measures nor draws: sizes 0, empty calls.
class KVBandRenderer
{
public:
    explicit KVBandRenderer(SystemContext* system) : m_system(system) {}
    virtual ~KVBandRenderer() = default;

    KVBandRenderer(const KVBandRenderer&) = delete;
    KVBandRenderer& operator=(const KVBandRenderer&) = delete;

    SystemContext* system() const { return m_system; }

    // Width and height of one element; only the renderer's own lane sizes read them.
    virtual int elementWidth() { return 0; }
    virtual int elementHeight() { return 0; }
    // Horizontal extent of one element centred on its x, for the row sharing test.
    virtual int laneExtent() { return 0; }
    // Height of the band's row (the band map keeps one pixel more).
    virtual int laneHeight() { return 0; }
    // How far under the top of its row the ink of an element with this data word begins, and
    // where it ends; an end of 0 is the bottom of the row.
    virtual int elementInkTop(int /*data*/) { return 0; }
    virtual int elementInkBottom(int /*data*/) { return 0; }
    // Left and right of the ink of an element with this data word relative to its beat's x,
    // for the bands whose elements can be wider than the beat's notes; {0, 0} for the others.
    virtual std::pair<int, int> elementSpan(int /*data*/) { return {0, 0}; }

    virtual void beginBand(KVPainter*) {}
    virtual void endBand(KVPainter*) {}
    virtual void beginBar(KVPainter*) {}
    virtual void nextElement(KVPainter*) {}
    // The element of one bar; (x, y, width, height) is the bar's span in the band's row.
    virtual void renderBarElement(KVPainter* /*painter*/, int /*x*/, int /*y*/, int /*width*/,
                                  int /*height*/, int /*bar*/, int /*staff*/, int /*data*/)
    {
    }
    virtual void renderBeatElement(BandElement /*element*/) {}

protected:
    // The glyphs, text and view values of the system's renderer.
    RenderContext* context() const;
    // The staff space of the system's renderer.
    int space() const;
    // The smallest drawing offset of the beats that follow, inside the element's bar, the
    // beats at the element's offset on its staff; none when no beat follows.
    std::optional<utils::rational> nextBeatOffset(const BandElement& element) const;
    // x of the right edge of a bar on a staff entry, in drawing coordinates.
    int barRightEdge(int bar, int staff) const;
    // The system's score master track and one of its bars; null when absent.
    const kv::MasterTrack* masterTrack() const;
    const kv::MasterBar* masterBar(int bar) const;

private:
    SystemContext* m_system;
};
