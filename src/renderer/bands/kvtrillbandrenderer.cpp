/*
 * Draws a trill sign on the first beat of a run and a wave over the rest of it. Each further
 * consecutive beat only moves the run's end; a break paints the finished wave through endBand
 * before the next sign is drawn.
 */
#include "renderer/bands/kvtrillbandrenderer.h"

#include "renderer/bands/bandwaves.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"

#include <algorithm>

KVTrillBandRenderer::KVTrillBandRenderer(SystemContext* system, float period, float amplitude,
                                         float joint)
    : KVWaveBandRenderer(system, period, amplitude, joint)
{
}

int KVTrillBandRenderer::laneHeight()
{
    const double glyph = context()->glyphBox(1.0f, unsigned(Glyph::trill)).height();
    // The lane must hold both the sign and the wave, whichever is taller.
    return int(std::max(glyph, double(m_amplitude * float(space()))));
}

void KVTrillBandRenderer::endBand(KVPainter* painter)
{
    BandWaves::drawRun(painter, m_run, {m_period, m_amplitude, m_joint, true}, space());
}

void KVTrillBandRenderer::renderBeatElement(BandElement e)
{
    if (m_run.takeConsecutive() && m_run.open) {
        m_run.x2 = e.x + e.width;
        m_run.y2 = e.y;
        return;
    }
    endBand(e.painter);
    const int s = space();
    const QRectF ink = context()->glyphInkRect(1.0f, unsigned(Glyph::trill));
    e.painter->drawGlyphAt(context(), 1.0f, Glyph::trill, e.x - int(ink.width() * 0.5), e.y, false);
    m_run.start(e.x + int(double(s / 2) + ink.width()), e.y + int(ink.height() * 0.5));
    // Gives a trill on a single beat one period of wave: 12 pixels for a period of 1.5 and a space
    // of 8.
    m_run.x2 = m_run.x1 + int(m_period * float(s));
}
