/*
 * Paints what lies over the score: the hover highlight, the cursor or selection, the timed
 * messages and the mini browser. Cursor and selection are placed from scene rectangles moved back
 * by the viewport position, while messages and the mini browser take their place from the widget's
 * rectangle. A multi-selection is handed on to its own painter; otherwise the system that holds
 * the cursor's bar draws the cursor. The mini browser first gets its box, offset and scale, then
 * draws pages, systems and the visible area through the same scaling. The results depend on the
 * page and system lists of the last layout.
 */
#include "renderer/kvrendererimpl.h"

#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/trackview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvrenderer.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

// The mini browser's box in widget pixels, and the smallest scale it shows a whole scene at.
constexpr int kBoxWidth = 120;
constexpr int kBoxHeight = 80;
constexpr float kMinimumScale = 0.04f;

} // namespace

void KVRendererImpl::paintHover(KVPainter* painter)
{
    if (m_fadeLevel <= 0.0f)
        return;
    // The power curve keeps low levels fainter than a linear fade would: level 0.5 gives about
    // 0.31 and so an alpha of 18, level 1 gives 60.
    const float v = std::pow(m_fadeLevel, 1.7f);
    const QColor colour(255, 212, 32, int(v * 60));
    painter->setPen(QPen(colour));
    painter->setBrush(QBrush(colour));
    painter->drawRoundRect(m_hoverZoneRect.adjusted(-3, -3, 3, 3), 3, 3);
}

void KVRendererImpl::paintCursor(KVPainter* painter)
{
    kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    if (!cursor || !cursor->visible())
        return;
    // A selection may span several systems, so it is handled before the checks below, which ask
    // for one valid bar in one system.
    if (cursor->isMultiSelection()) {
        paintSelection(painter, *cursor);
        return;
    }
    if (m_systems.empty() || !cursor->isBarValid() || !cursor->trackView())
        return;
    const int bar = cursor->barIndex();
    const int entry = cursor->trackViewIndex();
    if (!isBarVisible(bar, entry, 0))
        return;
    KVScoreSystem* system = systemOfBar(bar, entry);
    const int index = systemIndex(system);
    if (!system || index < 0)
        return;
    // The system draws it at its place in the scene, relative to the viewport.
    const QPoint origin = systemRect(index).topLeft() - m_viewportPos;
    system->drawCursor(painter, cursor, origin.x(), origin.y());
}

void KVRendererImpl::paintSelection(KVPainter* painter, const kv::ScoreCursor& cursor)
{
    const kv::ScoreCursor::SelectionRange range = cursor.selectionRange();
    const int firstBar = range.first.barIndex;
    const int lastBar = range.last.barIndex;
    const bool focused = m_widget && m_widget->hasFocus();
    for (size_t i = 0; i < m_systems.size(); ++i) {
        KVScoreSystem* system = m_systems[i];
        // Systems that end before the selection or start after it have nothing to highlight.
        if (system->lastBar() < firstBar || system->firstBar() > lastBar)
            continue;
        const int pageIndex = pageIndexOfSystemIndex(int(i));
        const QRect page = pageRect(pageIndex).translated(-m_viewportPos);
        const QRect rect = systemRect(int(i)).translated(-m_viewportPos);
        // The draw position is set in viewport coordinates first, because the barX and offsetX
        // results below are used without further translation, unlike the scene rectangles from
        // barRect.
        system->setDrawPosition(0, 0, 0, 0, rect.left(), rect.top());
        for (int s = system->firstStaff(); s <= system->lastStaff(); ++s) {
            // s counts entries of the whole view, while isEntryHidden takes an index counted from
            // the system's first staff, hence the subtraction. The range check comes first because
            // the entry list is indexed with s right after it.
            if (s < 0 || s >= m_staffEntries.size() ||
                m_staffEntries[s].trackIndex != cursor.trackIndex() ||
                m_staffEntries[s].staffIndex != cursor.staffIndex() ||
                system->isEntryHidden(s - system->firstStaff()))
                continue;
            int left = 0;
            // A selection that began in an earlier system runs in from the page's left edge. With
            // bars 3 to 9 selected and a system holding 6 to 10, left is the page edge and right
            // comes from bar 9.
            if (firstBar < system->firstBar()) {
                left = page.left();
            } else if (range.first.beatValid) {
                // A collapsed or empty bar is highlighted from its edge instead of from a position
                // inside it.
                if (system->isBarCollapsed(firstBar) || system->isBarEmpty(firstBar)) {
                    left = system->barX(firstBar);
                } else {
                    const utils::rational offset = range.first.drawingOffset;
                    left = system->offsetX(firstBar, offset) +
                           system->offsetSpacing(firstBar, offset).left - 1;
                }
            } else {
                left = barRect(firstBar, s).translated(-m_viewportPos).left();
            }
            int right = 0;
            // A selection that goes on in a later system runs out to the page's right edge. The
            // added 1 makes right exclusive, as the area below takes 1 off again.
            if (lastBar > system->lastBar()) {
                right = page.right() + 1;
            } else if (range.last.beatValid) {
                if (system->isBarCollapsed(lastBar) || system->isBarEmpty(lastBar)) {
                    right = system->barX(lastBar) + system->barWidth(lastBar);
                } else {
                    const utils::rational offset = range.last.drawingOffset;
                    const OffsetSpacing spacing = system->offsetSpacing(lastBar, offset);
                    right = system->offsetX(lastBar, offset) + spacing.left + spacing.width + 1;
                }
            } else {
                right = barRect(lastBar, s).translated(-m_viewportPos).right();
            }
            if (right - left < 1)
                continue;
            // The staff rectangle is relative to the system, so it is moved by the system's place
            // in the viewport.
            const QRect staff = system->staffRectWithExtents(s).translated(rect.topLeft());
            const QRect area(QPoint(left, staff.top()), QPoint(right - 1, staff.bottom() - 1));
            // Blue marks the selection while the widget has the keyboard focus, a plain grey fill
            // without outline when it has not.
            if (focused) {
                painter->setPen(QPen(QColor(0, 44, 255, 70)));
                painter->setBrush(QBrush(QColor(0, 44, 255, 40)));
                painter->drawRect(area);
            } else {
                painter->fillRect(area, QBrush(QColor(128, 128, 128, 32)));
            }
        }
    }
}

void KVRendererImpl::paintMessages(QPainter* painter)
{
    if (m_messages.empty() || !m_widget)
        return;
    const QRect widgetRect = m_widget->rect();
    const QFontMetrics metrics(m_defaultFont);
    painter->save();
    painter->setFont(m_defaultFont);
    for (const std::unique_ptr<TimedMessage>& message : m_messages) {
        QRect box = metrics.boundingRect(widgetRect.adjusted(10, 10, -10, -10), 0, message->text);
        box.setRight(box.left() + widgetRect.width() - 1);
        // The reference is const only for the pointer, so painting can record the rectangle in the
        // message. It is 10 pixels larger on each side than the painted box.
        message->rect = box.adjusted(-10, -10, 10, 10);
        painter->setPen(QColor(0, 0, 0, int(message->opacity * 190)));
        painter->setBrush(QColor(119, 183, 255, 255));
        const int xRound = widgetRect.width() > 0 ? 100 / widgetRect.width() : 0;
        const int yRound = box.height() > 0 ? 100 / box.height() : 0;
        painter->drawRoundedRect(box, xRound, yRound, Qt::RelativeSize);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, message->text);
    }
    painter->restore();
}

// Fits the whole scene into the box with its proportions kept and centres it in the direction that
// has room left. A scene of 1200 by 400 has ratio 3, so scale is 0.1 and the offset 20 pixels
// down; one of 400 by 800 also gets 0.1, with an offset of 40 pixels to the right. An empty scene
// keeps scale 1 and no offset.
void KVRendererImpl::miniBrowserGeometry(QRect& box, QPoint& offset, float& scale,
                                         bool& clipped) const
{
    const float w = float(m_sceneRect.width());
    const float h = float(m_sceneRect.height());
    clipped = false;
    offset = QPoint();
    scale = 1.0f;
    if (w > 0.0f && h > 0.0f) {
        const float a = w / h;
        if (int(kBoxWidth / a) <= kBoxHeight) {
            scale = kBoxWidth / w;
            offset = QPoint(0, (kBoxHeight - int(kBoxWidth / a)) / 2);
        } else if (int(a * kBoxHeight) <= kBoxWidth) {
            scale = kBoxHeight / h;
            offset = QPoint((kBoxWidth - int(a * kBoxHeight)) / 2, 0);
        } else if (h < w) {
            scale = kBoxWidth / w;
            offset = QPoint(0, (kBoxHeight - int(scale * kBoxHeight)) / 2);
        } else {
            scale = kBoxHeight / h;
            offset = QPoint((kBoxWidth - int(scale * kBoxWidth)) / 2, 0);
        }
    }
    // A scene fitted by its width falls below the minimum once it is wider than 3000 pixels, as
    // 120 / 3000 is 0.04. The scale then stays at the minimum and the offset follows the viewport,
    // so that the box shows only a part of the scene.
    if (scale < kMinimumScale) {
        clipped = true;
        scale = kMinimumScale;
        const QSize visible = visibleSceneSize();
        const int vw = int(visible.width() * kMinimumScale);
        const int vh = int(visible.height() * kMinimumScale);
        offset = QPoint((kBoxWidth - vw) / 2 - int((m_viewportPos.x() + vw / 2) * kMinimumScale),
                        (kBoxHeight - vh) / 2 - int((vh / 2 + m_viewportPos.y()) * kMinimumScale));
    }
    const QRect widgetRect = m_widget ? m_widget->rect() : QRect();
    QPoint corner;
    // 1 is bottom right, 2 top right, 3 top left and the rest bottom left. The 125 and 85 are the
    // box's size plus a margin of 5 pixels.
    switch (m_miniBrowserPosition) {
    case 1:
        corner = QPoint(widgetRect.right() - 125, widgetRect.bottom() - 85);
        break;
    case 2:
        corner = QPoint(widgetRect.right() - 125, widgetRect.top() + 5);
        break;
    case 3:
        corner = QPoint(widgetRect.left() + 5, widgetRect.top() + 5);
        break;
    default:
        corner = QPoint(widgetRect.left() + 5, widgetRect.bottom() - 85);
        break;
    }
    box = QRect(corner, QSize(kBoxWidth, kBoxHeight));
}

void KVRendererImpl::drawMiniBrowser(KVPainter* painter, const QRect&)
{
    if (m_printing || !m_widget)
        return;
    QRect box;
    QPoint offset;
    float scale = 1.0f;
    bool clipped = false;
    miniBrowserGeometry(box, offset, scale, clipped);
    const QPoint origin = box.topLeft() + offset;
    auto scaled = [&](const QRect& r) {
        return QRect(int(r.x() * scale) + origin.x(), int(r.y() * scale) + origin.y(),
                     int(r.width() * scale), int(r.height() * scale));
    };

    QPainter* p = painter->painter();
    p->save();
    // The box is in widget pixels, so the score's zoom and translation must not apply to it. The
    // save and restore around the drawing give the caller its transform and clip back.
    p->resetTransform();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setClipping(false);
    p->setPen(Qt::black);
    p->setBrush(QColor(128, 128, 128, 128));
    p->drawRect(box);
    // Set only after the frame is drawn; it keeps pages that reach past the box at the minimum
    // scale from being painted over the score.
    p->setClipRect(box);
    for (int page = 0; page < int(m_pages.size()); ++page) {
        p->setPen(Qt::black);
        p->setBrush(QColor(255, 255, 255, 192));
        p->drawRect(scaled(pageRect(page)));
        p->setBrush(Qt::NoBrush);
        for (int i = m_pages[size_t(page)].firstSystem; i <= m_pages[size_t(page)].lastSystem;
             ++i) {
            const KVScoreSystem* system = m_systems[size_t(i)];
            // Detail grows with the scale: one rectangle per system below 0.1, one per staff from
            // 0.1 on, and bar lines as well above 0.2.
            if (scale < 0.1f) {
                p->drawRect(scaled(systemRect(i)).adjusted(2, 2, -2, -2));
                continue;
            }
            for (int s = system->firstStaff(); s <= system->lastStaff(); ++s) {
                const QRect first = scaled(barRect(system->firstBar(), s));
                const QRect last = scaled(barRect(system->lastBar(), s));
                p->drawRect(first | last);
                if (scale <= 0.2f)
                    continue;
                // The last bar needs no line, since the staff's rectangle already closes it on the
                // right.
                for (int bar = system->firstBar(); bar < system->lastBar(); ++bar) {
                    const QRect r = scaled(barRect(bar, s));
                    p->drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
                }
            }
        }
    }
    const QSize visible = visibleSceneSize();
    const QRect area = scaled(QRect(m_viewportPos, visible));
    p->setPen(QColor(110, 130, 250));
    p->setBrush(QColor(110, 130, 250, 32));
    p->drawRect(area);
    p->restore();
}
