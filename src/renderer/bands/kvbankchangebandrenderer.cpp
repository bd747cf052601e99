/*
 * Paints a small red square at a bank change and makes that square clickable, on screen only.
 */
#include "renderer/bands/kvbankchangebandrenderer.h"

#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QColor>

void KVBankChangeBandRenderer::renderBeatElement(BandElement e)
{
    if (context()->isPrinting() || context()->hideEditingMarks())
        return;
    const QRect marker(e.x, e.y, 4, 4);
    // The hit zone is stored relative to the system, the painted square in drawing coordinates.
    system()->addHitZone(BankChangeZone, marker.translated(-system()->position()), e.staff, e.data);
    e.painter->fillRect(marker, QColor(200, 10, 10));
}
