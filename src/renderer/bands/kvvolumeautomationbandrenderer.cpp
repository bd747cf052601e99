/*
 * Draws a volume ramp as two lines mirrored about a centre line. The data word selects the ramp in
 * the system, and the ramp's own bars and positions give the horizontal ends, so the bar's x goes
 * unused.
 */
#include "renderer/bands/kvvolumeautomationbandrenderer.h"

#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/interfaces/volumeramp.h"

#include <QColor>

void KVVolumeAutomationBandRenderer::renderBarElement(KVPainter* painter, int, int y, int, int, int,
                                                      int, int data)
{
    const VolumeRamp ramp = system()->volumeRamp(data);
    RenderContext* r = context();
    const int s = space();
    // The ramp counts its staff from the first staff of the system.
    const int staff = system()->firstStaff() + ramp.staff;
    const int xs = r->xAtPosition(staff, ramp.startBar, utils::rational(int(ramp.startPosition)));
    const int xe = r->xAtPosition(staff, ramp.endBar, utils::rational(int(ramp.endPosition)));
    // With a space of 8 the centre is 28 down, the middle of the 56 pixel lane.
    const int cy = y + 2 * s + 3 * s / 2;
    const int half = 3 * s / 2;
    // Shares of the half height at each end. A ramp with neither flag goes from 0.75 to 0.25;
    // reversing mirrors the shares, so a full start becomes a point.
    double a = ramp.fullStart ? 1.0 : 0.75;
    double b = ramp.closedEnd ? 0.0 : 0.25;
    if (ramp.reversed) {
        a = 1.0 - a;
        b = 1.0 - b;
    }
    painter->setPen(QColor(100, 100, 100));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawLine(xs - s, int(cy - half * a), xe + s, int(cy - half * b));
    painter->drawLine(xs - s, int(cy + half * a), xe + s, int(cy + half * b));
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::black);
}
