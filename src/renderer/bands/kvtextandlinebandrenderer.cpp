/*
 * Draws a glyph or a text on the first beat of a run and a line over the beats that carry it on.
 * renderBeatElement either moves the right end of the open run or closes it and starts another;
 * the line itself is painted only when the run closes, since its length is not known before. The
 * band therefore needs beginBand before its first element and endBand after its last one, which
 * paints the run still open.
 */
#include "renderer/bands/kvtextandlinebandrenderer.h"

#include "renderer/bands/bandpens.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>
#include <cmath>

KVTextAndLineBandRenderer::KVTextAndLineBandRenderer(SystemContext* system, Mode mode,
                                                     int glyphOrRole, bool dashed, bool centredTick,
                                                     bool tickUp, bool endsAlone)
    : KVBandRenderer(system), m_mode(mode), m_glyphOrRole(glyphOrRole), m_dashed(dashed),
      m_centredTick(centredTick), m_tickUp(tickUp), m_endsAlone(endsAlone)
{
}

int KVTextAndLineBandRenderer::laneExtent()
{
    if (m_mode == TextMode)
        return space();
    return int(context()->glyphInkRect(1.0f, unsigned(m_glyphOrRole)).width());
}

int KVTextAndLineBandRenderer::laneHeight()
{
    if (m_mode == TextMode)
        return context()->layoutFont(TextFontRole(m_glyphOrRole), 1.0f).pixelSize();
    return int(context()->glyphInkRect(1.0f, unsigned(m_glyphOrRole)).height());
}

void KVTextAndLineBandRenderer::beginBand(KVPainter*)
{
    // A run or data word left from an earlier pass would otherwise be continued by the first
    // element of this one.
    m_run.reset();
    m_currentData = -1;
}

void KVTextAndLineBandRenderer::endBand(KVPainter* painter)
{
    drawRun(painter);
}

void KVTextAndLineBandRenderer::renderBeatElement(BandElement e)
{
    // Taken before the condition rather than inside it, so that the call is made for each element,
    // even when the data word already decides the outcome.
    const bool consecutive = m_run.takeConsecutive();
    // Text mode also breaks a run when the word changes: data 3, 3, 5 on adjacent beats gives one
    // text with its line extended once, then a second text. Glyph mode ignores the data.
    if ((m_mode == GlyphMode || e.data == m_currentData) && consecutive && m_run.open) {
        m_run.x2 = e.x + e.width / 2;
        return;
    }
    // The old run must be painted before start() below replaces its coordinates.
    drawRun(e.painter);
    const int s = space();
    if (m_mode == GlyphMode) {
        const QRectF ink = context()->glyphInkRect(1.0f, unsigned(m_glyphOrRole));
        const double anchorX = context()->glyphLeftAnchor(1.0f, unsigned(m_glyphOrRole)).x();
        const int gx = e.x - int(ink.width() * 0.5);
        e.painter->drawGlyphAt(context(), 1.0f, m_glyphOrRole, gx, e.y, false);
        // With a space of 8, ink 20 by 10, a left anchor of 2 and e.x 100, the glyph goes to 90
        // and the line starts at 90 + 4 + 20 - 2 = 112, 5 below e.y.
        m_run.start(gx + int(double(s / 2) + ink.width() - anchorX), e.y + int(ink.height() * 0.5));
        return;
    }
    m_currentData = e.data;
    const TextFontRole role = TextFontRole(m_glyphOrRole);
    context()->applyFont(role, e.painter, 1.0f);
    const QString text = system()->bandText(e.data);
    const QRectF r = context()->textRect(role, 1.0f, text);
    // Subtracting the rectangle's own offset centres the box on e.x and puts its top at e.y.
    context()->drawText(e.painter, QPointF(e.x - r.width() * 0.5 - r.x(), e.y - r.y()), text);
    m_run.start(e.x + int(r.width() * 0.5 + double(s)), e.y + int(r.height() * 0.5));
}

void KVTextAndLineBandRenderer::drawRun(KVPainter* painter)
{
    if (!painter || !m_run.open)
        return;
    const int s = space();
    // Works on a copy, so lengthening a run of one beat leaves m_run as it was.
    BandRun run = m_run;
    if (!run.drawable()) {
        if (!m_endsAlone)
            return;
        // One beat: the mark already reaches past its note; a space of line ends it.
        run.x2 = run.x1 + s;
    }
    QPen pen = BandPens::black();
    if (m_dashed) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        const int unit = BandPens::dashUnit(context()->dpi().width());
        pen.setWidth(0);
        painter->setPen(pen);
        // The dashes that reach the painted area, in the rhythm of those from x1.
        const QRectF visible = painter->visibleSceneRect();
        // A dash of 4 units, then a gap of 4.
        const long long step = 8LL * unit;
        // Starts one dash before the visible left edge but counts whole steps from x1, so the
        // pattern does not shift with the painted area. With unit 1, x1 100 and a left edge at
        // 150, floor(50 / 8) - 1 = 5 and the first dash is at 140.
        const long long from =
            std::max(0LL, (long long)std::floor((visible.left() - run.x1) / double(step)) - 1);
        const long long to = std::min((long long)run.x2, (long long)std::ceil(visible.right()));
        // The last dash is cut at x2, so it cannot run past the end tick.
        for (long long x = run.x1 + from * step; !visible.isEmpty() && x < to; x += step)
            painter->drawLine(int(x), run.y1, int(std::min(x + 4LL * unit, (long long)run.x2)),
                              run.y1);
    } else {
        painter->setPen(pen);
        painter->drawLine(run.x1, run.y1, run.x2, run.y2);
    }
    // A centred tick takes precedence over tickUp. With a space of 8 the tick spans -4 to 4 when
    // centred, -8 to 0 when up and 0 to 8 otherwise.
    const int top = m_centredTick ? -s / 2 : m_tickUp ? -s : 0;
    const int bottom = m_centredTick ? s / 2 : m_tickUp ? 0 : s;
    painter->drawLine(run.x2, run.y2 + top, run.x2, run.y2 + bottom);
}
