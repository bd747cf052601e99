#pragma once

#include "events/rational.h"
#include "renderer/interfaces/bandrecord.h"

#include <map>

class KVBandRenderer;
class KVPainter;
class SystemContext;

// Walks the bands of one staff entry of a system while the system draws it, calling the band
// renderers in the order they rely on: begin on every renderer, per bar the bar elements, per
// visited offset nextElement on every renderer and then the beat elements, end on every
// renderer. The renderers are the system's own set (KVBandRenderers); tests pass their own.
// GUI thread only.
class KVBandDrawing
{
public:
    // Where the two groups of the staff stand: y of the top of group 0 (above the staff) and of
    // group 2 (below it), in the painter's coordinates.
    struct Lanes
    {
        int aboveTop = 0;
        int belowTop = 0;
    };

    // renderers, by band kind, must outlive the drawing.
    KVBandDrawing(SystemContext* system, KVPainter* painter, int staff,
                  const std::map<int, KVBandRenderer*>& renderers);

    // Start of the staff: every renderer's beginBand.
    void beginStaff();
    // Start of a bar: every renderer's beginBar, when the staff has any band.
    void beginBar();
    // The bar-level elements of a bar over (barLeft, width).
    void drawBarElements(int bar, int barLeft, int width, const Lanes& lanes);
    // An offset that the drawing visits: every renderer's nextElement, then the beat-level
    // elements there. x is the offset's x in the coordinates of the system's barX; an element
    // whose ink would run past the system's right edge is handed a smaller x
    // (bandElementXInSystem).
    void drawBeatElements(int bar, const utils::rational& offset, int x, int spacingWidth,
                          int spacingLeft, const Lanes& lanes);
    // End of the staff: every renderer's endBand (flushes the open runs).
    void endStaff();

    bool hasBands() const { return !m_above.empty() || !m_below.empty(); }

private:
    template <typename Call>
    void forEachRenderer(Call call);
    KVBandRenderer* rendererOf(int kind) const;

    SystemContext* m_system;
    KVPainter* m_painter;
    int m_staff;
    const std::map<int, KVBandRenderer*>& m_renderers;
    const BandKindMap& m_above;
    const BandKindMap& m_below;
};
