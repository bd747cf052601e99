/*
 * Draws vibrato waves over runs of consecutive beats. Elements only set and extend the run; the
 * wave is painted by endBand, which renderBeatElement also calls when a run breaks.
 */
#include "renderer/bands/kvvibratobandrenderer.h"

#include "renderer/bands/bandwaves.h"
#include "renderer/interfaces/systemcontext.h"

KVVibratoBandRenderer::KVVibratoBandRenderer(SystemContext* system, float period, float amplitude,
                                             float joint, bool filled)
    : KVWaveBandRenderer(system, period, amplitude, joint), m_filled(filled)
{
}

void KVVibratoBandRenderer::endBand(KVPainter* painter)
{
    BandWaves::drawRun(painter, m_run, {m_period, m_amplitude, m_joint, m_filled}, space());
}

int KVVibratoBandRenderer::elementEnd(const BandElement& e) const
{
    if (const std::optional<utils::rational> next = nextBeatOffset(e))
        return system()->offsetX(e.bar, *next) - system()->offsetLeadingRoom(e.bar, *next);
    return barRightEdge(e.bar, e.staff);
}

void KVVibratoBandRenderer::renderBeatElement(BandElement e)
{
    if (m_run.takeConsecutive() && m_run.open) {
        m_run.y2 = m_run.y1;
        m_run.x2 = elementEnd(e);
        return;
    }
    endBand(e.painter);
    const int s = space();
    // Starts half a period in and half the amplitude down: with a space of 8, period 1.5 and
    // amplitude 1, at x + 6, y + 4.
    m_run.start(e.x + int(m_period * float(s)) / 2, e.y + int(float(s) * m_amplitude * 0.5f));
    // Set at once, so a run of one beat already has its length.
    m_run.x2 = elementEnd(e);
}
