/*
 * Prints by lending the screen renderer to the printer: zoom, widget size and viewport are set for
 * each page, paintPageContent() draws it, and the saved state is put back at the end.
 */
#include "renderer/kvrendererimpl.h"

#include "os/usersettings.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvrenderer.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

// Returns whether the painter could start on the printer. If not, the pages are stepped through
// without drawing and the state is restored all the same.
bool KVRendererImpl::print(QPrinter* printer)
{
    if (!printer)
        return false;
    ensureLayout();
    // Makes paintEvent() and the repaint requests return at once, keeping the printer's zoom off
    // the screen. The layout is brought up to date before this.
    m_updatesBlocked = true;
    setPrinting(true);
    const bool signalsWereBlocked = m_widget ? m_widget->blockSignals(true) : false;
    printer->setCreator(ApplicationName);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);

    bool active = false;
    const float keptZoom = m_zoom;
    const QSize keptSize = m_widget ? m_widget->size() : QSize();
    const QPoint keptViewport = m_viewportPos;
    {
        // The block ends the painter, and with it the print job, before the screen state returns.
        QPainter qp;
        active = qp.begin(printer) && qp.isActive();
        m_backBufferValid = false;
        m_zoom = float(printer->resolution()) / 96.0f;
        clearCaches();
        setVectorMode(true, true);
        KVPainter painter(&qp, m_zoom, printer->resolution(), false, true);

        const int count = pageCount();
        int from = printer->fromPage();
        int to = printer->toPage();
        // Qt gives 0 for an unset range, which prints everything. With 5 pages, 4 to 9 becomes 4
        // to 5, and 0 to 3 becomes 1 to 3.
        if (from == 0) {
            from = 1;
            if (to == 0)
                to = count;
        }
        from = std::min(from, count);
        to = std::max(to, from);
        to = std::min(to, count);

        const QRectF paper = mapToSceneF(printer->paperRect(QPrinter::DevicePixel));
        for (int page = from; page >= 1 && page <= to; ++page) {
            if (page != from)
                printer->newPage();
            if (m_widget)
                m_widget->resize(m_pageSize);
            const QPoint origin = pageRect(page - 1).topLeft();
            moveViewport(origin.x(), origin.y(), false, false);
            if (active) {
                const QRect clip =
                    QRect(0, 0, m_pageSize.width(), m_pageSize.height()) & paper.toRect();
                paintPageContent(&painter, clip);
            }
        }
    }

    if (m_widget)
        m_widget->resize(keptSize);
    moveViewport(keptViewport.x(), keptViewport.y(), true, false);
    setZoom(keptZoom);
    // Restoring the zoom keeps the widget centre in place; the viewport is the one from before.
    moveViewport(keptViewport.x(), keptViewport.y(), true, false);
    setVectorMode(false, true);
    if (m_widget)
        m_widget->blockSignals(signalsWereBlocked);
    m_updatesBlocked = false;
    setPrinting(false);
    // The last content painted went to the printer, so the back buffer must be drawn anew.
    m_backBufferValid = false;
    return active;
}
