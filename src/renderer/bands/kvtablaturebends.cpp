/*
 * Converts a bend amount to a height and keeps the staff's list of arcs, m_arcs, free of
 * duplicates.
 */
#include "renderer/bands/kvstringedtablaturerenderer.h"

#include "kv/beat.h"
#include "kv/note.h"

#include <cmath>

// Piecewise linear in line spacings, the pieces meeting at 2.5 for 100, 5.5 for 200 and 7 from 300
// on. At a spacing of 12, an amount of 50 gives 1.625 spacings, which is 19.5, cut to 19.
int KVStringedTablatureRenderer::bendHeight(int amount) const
{
    const double s = lineSpacing();
    const double v = amount;
    if (amount == 0)
        return 0;
    if (amount < 100)
        return int((0.75 + 1.75 * v / 100) * s);
    if (amount < 200)
        return int((2.5 + 3 * (v - 100) / 100) * s);
    if (amount < 300)
        return int((5.5 + 1.5 * (v - 200) / 100) * s);
    return int(7 * s);
}

void KVStringedTablatureRenderer::addArc(const ArcRecord& arc)
{
    const auto near = [](const QPointF& a, const QPointF& b) {
        return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
    };
    for (ArcRecord& listed : m_arcs) {
        if (near(listed.start, arc.start) && near(listed.end, arc.end) &&
            listed.control1 == arc.control1 && listed.control2 == arc.control2) {
            // An arc added again stays grayed only if every copy was, so one normal copy makes it
            // normal.
            listed.grayed = listed.grayed && arc.grayed;
            return;
        }
    }
    m_arcs.push_back(arc);
}

void KVStringedTablatureRenderer::drawBends(KVPainter*, const kv::Beat*, int, bool) {}

void KVStringedTablatureRenderer::drawSlides(KVPainter*, const kv::Note*, const QRectF&, int, int,
                                             bool)
{
}

void KVStringedTablatureRenderer::drawHammerOnMarks(int, const kv::Beat*, bool) {}

void KVStringedTablatureRenderer::drawTieArcs(const kv::Note*, int, int, int, bool) {}
