/*
 * Draws the alternate-ending bracket one bar at a time. A bar with the same endings as the bar
 * before only continues the line; a bar with different ones starts a bracket with a hook and the
 * numbers from label().
 */
#include "renderer/bands/kvalternateendingsrenderer.h"

#include "kv/masterbar.h"
#include "renderer/bands/bandpens.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

QString KVAlternateEndingsRenderer::label(const kv::MasterBar& bar)
{
    QStringList runs;
    for (int n = 1; n <= 8; ++n) {
        if (!bar.isAlternateEndingSet(n))
            continue;
        int last = n;
        while (last < 8 && bar.isAlternateEndingSet(last + 1))
            ++last;
        runs << (last == n ? QStringLiteral("%1.").arg(n)
                           : QStringLiteral("%1-%2.").arg(n).arg(last));
        // Continues after the run. Endings 1, 2, 3 and 5 give "1-3." and then "5.".
        n = last;
    }
    return runs.join(QLatin1Char(' '));
}

void KVAlternateEndingsRenderer::renderBarElement(KVPainter* painter, int x, int y, int width, int,
                                                  int bar, int, int)
{
    const kv::MasterBar* master = masterBar(bar);
    if (!master)
        return;
    const int s = space();
    // The system's first bar is compared with an empty mask, so its endings are shown with hook
    // and numbers again.
    const kv::MasterBar* previous = bar > system()->firstBar() ? masterBar(bar - 1) : nullptr;
    const unsigned mask = master->alternateEndingMask();
    const unsigned previousMask = previous ? previous->alternateEndingMask() : 0u;
    painter->setPen(BandPens::black());
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (mask == previousMask) {
        painter->fillRect(QRectF(x - s, y, width, 0.5), QBrush(Qt::black));
        return;
    }
    const int f = system()->signatureSpacing(bar);
    // Ends one space before the bar's right edge, just where a continuing bar's line, shifted left
    // by one space, begins.
    painter->fillRect(QRectF(x + f, y, width - s - f, 0.5), QBrush(Qt::black));
    painter->fillRect(QRectF(x + f, y, 0.5, 2 * s), QBrush(Qt::black));
    const QString text = label(*master);
    context()->applyFont(Big, painter, 1.0f);
    const QRectF r = context()->textRect(Big, 1.0f, text);
    context()->drawText(painter, QPointF(x + int(r.height() * 0.5 + f), y + int(r.height())), text);
}
