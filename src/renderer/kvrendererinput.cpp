/*
 * Turns Qt widget events into actions on the score: keys move the cursor line, a press or drag in
 * the mini browser moves the viewport, and other mouse input goes to hit zones and score systems.
 * Widget pixels are divided by the zoom to get points relative to the visible area; adding
 * m_viewportPos gives content coordinates. Systems are placed for the current viewport before they
 * receive such points. A press records the drag and grab state that later moves read, a timer
 * repeats the last move while a multi-selection is dragged near the widget's edge, and the release
 * stops that timer.
 */
#include "renderer/kvrendererimpl.h"

#include "kv/drumkit.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"

#include <QDesktopServices>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <algorithm>

namespace {

// Only web links of a message are opened: a message text may come from a file or a server.
bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Playback and the two screen display modes switch design mode off even when RenderDesignMode is
// set.
bool isDesignMode(RenderFlags flags, DisplayMode mode)
{
    return (flags & RenderDesignMode) && !(flags & RenderPlaying) &&
           mode != HorizontalScreenDisplay && mode != VerticalScreenDisplay;
}

} // namespace

// The result is relative to the visible area, not to the content, and fractions are cut off: at
// zoom 2, widget point (301, 100) becomes (150, 50).
QPoint KVRendererImpl::scenePoint(const QPoint& widgetPosition) const
{
    return QPoint(int(float(widgetPosition.x()) / m_zoom), int(float(widgetPosition.y()) / m_zoom));
}

// Positions depend on m_viewportPos, so they go stale after a scroll. Run this again before
// handing scene points to the systems.
void KVRendererImpl::placeSystemsForInput()
{
    for (size_t i = 0; i < m_systems.size(); ++i)
        m_systems[i]->setPosition(systemRect(int(i)).topLeft() - m_viewportPos);
}

bool KVRendererImpl::widgetEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::EnabledChange:
        scheduleRepaint();
        return true;
    // Returns false even after a tooltip was shown, so the event still counts as not handled here.
    case QEvent::ToolTip:
        if (m_debugger)
            showDebugToolTip(event);
        return false;
    default:
        return false;
    }
}

// An empty result means that no bar lies under the point; showDebugToolTip() then hides the
// tooltip.
QString KVRendererImpl::debugToolTipText(const QPoint& p)
{
    processEvents();
    int bar = -1;
    int staff = -1;
    KVScoreSystem* system = barAt(p.x(), p.y(), bar, staff);
    if (!system)
        return QString();
    placeSystemsForInput();
    return QStringLiteral("<b>System</b>: 0x%1 (index %2)<br/>Bar: %3<br/>StaffIndex: %4<br/><hr/>")
               .arg(quintptr(system), 0, 16)
               .arg(systemIndex(system))
               .arg(bar)
               .arg(staff) +
           system->debugHtml(p);
}

void KVRendererImpl::showDebugToolTip(QEvent* event)
{
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = debugToolTipText(scenePoint(help->pos()));
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, m_widget);
}

void KVRendererImpl::wheelEvent(QWheelEvent*) {}

void KVRendererImpl::focusInEvent(QFocusEvent*)
{
    scheduleRepaint();
}

void KVRendererImpl::focusOutEvent(QFocusEvent*)
{
    scheduleRepaint();
}

// ---- Keys -------------------------------------------------------------------------------------

void KVRendererImpl::keyPressEvent(QKeyEvent* event)
{
    if (!m_scoreView || !m_widget || !m_widget->isVisible() || !m_widget->isEnabled()) {
        event->ignore();
        return;
    }
    eggAnimationKey(event);
    kv::Score* score = m_scoreView->parentScore();
    kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    // cursorLineKey() uses the score and its cursor without checking them, so both must be known
    // to exist from here on.
    if (!cursor || !cursor->isTrackValid())
        return;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        cursorLineKey(event);
        // The cursor line is the view's own: no score event repaints it.
        scheduleRepaint();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        followCursor();
        break;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        break;
    default:
        scheduleRepaint();
        break;
    }
}

// Moves the cursor line by a rule that depends on the instrument, then selects the note found
// there. Shift starts or keeps a multi-selection, and the same key without Shift ends it.
void KVRendererImpl::cursorLineKey(QKeyEvent* event)
{
    kv::ScoreCursor* cursor = m_scoreView->parentScore()->cursor();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (!cursor->isMultiSelection() && shift)
        cursor->beginMultiSelection();
    else if (cursor->isMultiSelection() && !shift)
        cursor->endMultiSelection();
    const bool up = event->key() == Qt::Key_Up;
    const int type = cursor->type();
    if (type & (kv::Instrument::Pitched | kv::Instrument::Stringed)) {
        m_cursorLine += up ? -1 : 1;
    } else if (type & kv::Instrument::Unpitched) {
        m_cursorLine = 0;
    } else if (type & kv::Instrument::DrumKitType) {
        // The kit itself names the neighbouring line instead of a step of one. Without a track or
        // a drum kit the line stays as it is.
        const kv::Track* track = cursor->track();
        if (const auto* kit =
                dynamic_cast<const kv::DrumKit*>(track ? track->instrument() : nullptr))
            m_cursorLine = up ? kit->previousLine(m_cursorLine) : kit->nextLine(m_cursorLine);
    }
    // The step above can leave the range, such as from 0 to -1 on Up, so the line is clamped
    // before the note is selected.
    clampCursorLine();
    cursor->stopTyping();
    selectNoteUnderCursor();
    m_lastCursorNote = cursor->note();
}

// ---- Mouse ------------------------------------------------------------------------------------

void KVRendererImpl::centreOnMiniBrowser(const QPoint& position)
{
    QRect box;
    QPoint origin;
    float scale = 1.0f;
    bool clipped = false;
    miniBrowserGeometry(box, origin, scale, clipped);
    const QSize visible = visibleSceneSize();
    // Undoes the mini browser's offset and scale, then subtracts half the visible size so that the
    // chosen point lands in the middle. With box x 10, origin x 5, scale 0.25 and a visible width
    // of 120, position x 65 gives 50 / 0.25 - 60 = 140.
    moveViewport(int(float(position.x() - box.x() - origin.x()) / scale) - visible.width() / 2,
                 int(float(position.y() - box.y() - origin.y()) / scale) - visible.height() / 2,
                 true, false);
}

void KVRendererImpl::mousePressEvent(QMouseEvent* event)
{
    if (!m_widget || !m_widget->isEnabled())
        return;
    closeEggAnimation();
    const QPoint position = event->position().toPoint();
    m_lastMousePos = position;
    // The release handler does not clear this flag, so each press that gets this far starts from
    // false.
    m_miniBrowserDragging = false;

    // Messages and the mini browser are tested in widget pixels and before the score, so a press
    // on them never reaches the systems. A message consumes the press even when its link is not
    // opened.
    for (const std::unique_ptr<TimedMessage>& message : m_messages) {
        if (message->rect.contains(position)) {
            const QUrl url(message->link);
            if (isWebLink(url))
                QDesktopServices::openUrl(url);
            event->accept();
            return;
        }
    }
    if (m_miniBrowserEnabled) {
        QRect box;
        QPoint origin;
        float scale = 1.0f;
        bool clipped = false;
        miniBrowserGeometry(box, origin, scale, clipped);
        if (box.contains(position)) {
            centreOnMiniBrowser(position);
            m_miniBrowserDragging = true;
            event->accept();
            return;
        }
    }
    // buttons() holds all buttons currently down, so a second button pressed while the left one is
    // held also gets through.
    if (event->buttons() & Qt::LeftButton)
        pressCore(event, scenePoint(position));
}

void KVRendererImpl::pressCore(QMouseEvent* event, const QPoint& p)
{
    processEvents();
    // Target and done start at the same point, so no scroll distance is pending until a move
    // changes the target.
    m_scrollTarget = p;
    m_scrollDone = p;
    // With the Meta modifier the press only prepares grab scrolling: no click is emitted and no
    // system sees it.
    m_grabScrolling = event->modifiers() & Qt::MetaModifier;
    m_lastMousePos = event->position().toPoint();
    if (m_grabScrolling)
        return;
    // The signal carries content coordinates, while the systems below receive the point relative
    // to the visible area. They are placed after the signal, so a slot that scrolls at once is
    // taken into account.
    emit click(p + m_viewportPos);

    placeSystemsForInput();
    int bar = -1;
    int staff = -1;
    if (KVScoreSystem* system = barAt(p.x(), p.y(), bar, staff)) {
        // Control with a single press acts as a double click on the bar.
        if (event->modifiers() & Qt::ControlModifier)
            system->mouseDoubleClickEvent(p.x(), p.y(), bar, staff);
        else
            system->mousePressEvent(int(event->buttons()), int(event->modifiers()), p.x(), p.y(),
                                    bar, staff);
        return;
    }
    if (isDesignMode(m_renderFlags, m_displayMode))
        barCountButtons(p);
}

// Works on a list of bar counts, one entry per system. Each step takes a bar from one entry and
// gives it to another, so the total stays the same.
void KVRendererImpl::barCountButtons(const QPoint& p)
{
    KVScoreSystem* system = systemEndZoneAt(p.x(), p.y());
    if (!system)
        return;
    const int k = layoutIndexOfSystem(system);
    QList<int> layout = storedSystemsLayout();
    if (k < 0 || k >= layout.size())
        return;
    const QVector<BarGroup> groups = barGroups();
    // Returns a pointer into the local groups list, or null for a bar that belongs to no group.
    auto groupOf = [&groups](int bar) -> const BarGroup* {
        for (const BarGroup& group : groups) {
            if (group.firstBar <= bar && bar <= group.lastBar)
                return &group;
        }
        return nullptr;
    };
    const int staff = system->firstStaff() + system->firstShownEntry();
    // The clickable area reaches one unit beyond the button on each side.
    auto hit = [&p](const QRect& button) { return button.adjusted(-1, -1, 1, 1).contains(p); };
    bool changed = false;

    if (hit(system->moreBarsButtonRect(staff)) && k != layout.size() - 1) {
        // The next system's first group of bars moves up; the last system gives up bars.
        int n = 1;
        const KVScoreSystem* next = nullptr;
        // Systems whose first staff is not 0 are passed over when looking for the next one.
        for (size_t i = size_t(systemIndex(system)) + 1; i < m_systems.size() && !next; ++i) {
            if (m_systems[i]->firstStaff() == 0)
                next = m_systems[i];
        }
        if (next) {
            // A group moves as a whole: if the next system starts at bar 5 and its group spans 5
            // to 7, n is 3. Without a next system or a group, n stays 1.
            if (const BarGroup* group = groupOf(next->firstBar()))
                n = group->lastBar - next->firstBar() + 1;
        }
        // The counts in between stay untouched: with k = 0 and n = 2, [4, 4, 3] becomes [6, 4, 1].
        // A last entry that reaches 0 is removed, hence the repeated check of k.
        for (int i = 0; i < n && k < layout.size(); ++i) {
            layout[k] += 1;
            layout.last() -= 1;
            if (layout.last() == 0)
                layout.removeLast();
        }
        changed = true;
    }
    if (hit(system->fewerBarsButtonRect(staff)) && k < layout.size() && layout[k] > 1) {
        int n = 1;
        // If the system ends at bar 8 and that bar's group starts at 7, n is 2, so bars 7 and 8
        // leave together.
        if (const BarGroup* group = groupOf(system->lastBar()))
            n = system->lastBar() - group->firstBar + 1;
        // A system always keeps one bar.
        for (int i = 0; i < n && layout[k] > 1; ++i) {
            layout[k] -= 1;
            // A bar goes to the last entry until that holds the default count, then to a new one:
            // with a default of 4, k = 0 and n = 2, [4, 4, 3] becomes [3, 4, 4] and then [2, 4, 4,
            // 1]. If k is itself the last entry, a new one is needed, or the bar would return to
            // where it came from.
            if (k == layout.size() - 1 || layout.last() >= defaultBarCountBySystem())
                layout.append(1);
            else
                layout.last() += 1;
        }
        changed = true;
    }
    if (changed && !m_systems.empty())
        setSystemsLayoutAndResetAttributes(layout, system->firstBar(), m_systems.back()->lastBar());
    if (hit(system->resetWidthsButtonRect(staff)))
        system->resetBarWidths();
}

void KVRendererImpl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_widget || !m_widget->isEnabled())
        return;
    closeEggAnimation();
    const QPoint p = scenePoint(event->position().toPoint());
    m_scrollTarget = p;
    placeSystemsForInput();
    int bar = -1;
    int staff = -1;
    if (KVScoreSystem* system = barAt(p.x(), p.y(), bar, staff)) {
        // Zones of a system are looked up relative to its top left corner: p.y 50 with viewport y
        // 400 and system top 380 gives 70.
        const QPoint q = p + m_viewportPos - systemRect(systemIndex(system)).topLeft();
        // A staff outside the list is reported to the slots as track -1.
        const int track =
            staff >= 0 && staff < m_staffEntries.size() ? m_staffEntries[staff].trackIndex : -1;
        if (const HitZone* zone = system->hitZoneAt(q)) {
            switch (zone->type) {
            case ClefZone:
                emit clefDblClicked(p, bar, track);
                break;
            case TempoZone:
                emit tempoDblClicked(p, bar, track);
                break;
            case VolumeZone:
                emit volumeDblClicked(p, bar, track);
                break;
            case FermataZone:
                emit fermataDblClicked(p, bar, track);
                break;
            case BankChangeZone:
                emit bankChangeDblClicked(p, bar, zone->data, track);
                break;
            default:
                break;
            }
            event->accept();
        } else {
            system->mouseDoubleClickEvent(p.x(), p.y(), bar, staff);
        }
    }
    // Zones with a negative staff index belong to no system, so they are looked up separately,
    // whether or not a bar was hit.
    if (const HitZone* zone = hitZoneAt(p); zone && zone->staffIndex < 0) {
        event->accept();
        if (zone->type == GlobalTempoZone)
            emit globalTempoDblClicked(p);
    }
}

void KVRendererImpl::mouseMoveEvent(QMouseEvent* event)
{
    processEvents();
    const QPoint position = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && m_miniBrowserDragging) {
        centreOnMiniBrowser(position);
        event->accept();
        return;
    }
    if (!mouseEditingEnabled())
        return;
    // Kept so that continuousMouseMoveEvents() can replay this move while the mouse rests.
    m_lastMousePos = position;
    m_lastMouseButton = int(event->button());
    m_lastMouseButtons = int(event->buttons());
    m_lastModifiers = int(event->modifiers());
    const QPoint p = scenePoint(position);
    placeSystemsForInput();

    // Hover highlight of a clickable zone.
    if (const HitZone* zone = hitZoneAt(p)) {
        QRect rect = zone->rect;
        // A staff zone's rectangle is relative to its system and needs the system's offset first;
        // other zones are already in content coordinates. Subtracting the viewport then makes both
        // comparable with p.
        if (zone->staffIndex >= 0) {
            if (const KVScoreSystem* system = systemAt(p.x(), p.y()))
                rect.translate(systemRect(systemIndex(system)).topLeft());
        }
        rect.translate(-m_viewportPos);
        // Moves within the same zone must not restart a fade that is already under way.
        if (m_fadeLevel < 0.0f || rect != m_hoverZoneRect) {
            m_hoverZoneRect = rect;
            m_fadeLevel = 0.0f;
            m_fadingIn = true;
            scheduleRepaint();
        }
    }
    if (!m_hoverZoneRect.contains(p) && m_fadeLevel > 0.0f && m_fadingIn) {
        m_fadingIn = false;
        scheduleRepaint();
    }

    if (m_grabScrolling) {
        if (event->buttons() == Qt::LeftButton)
            m_scrollTarget = p;
        return;
    }

    KVScoreSystem* dragging = nullptr;
    for (KVScoreSystem* system : m_systems) {
        if (system->dragInProgress())
            dragging = system;
    }
    if (dragging) {
        // A running drag gets every move alone, with -1 for bar and staff, wherever the mouse is.
        dragging->mouseMoveEvent(m_lastMouseButtons, m_lastModifiers, p.x(), p.y(), -1, -1);
    } else {
        int bar = -1;
        int staff = -1;
        KVScoreSystem* under = barAt(p.x(), p.y(), bar, staff);
        // A move may rebuild the systems (a multi-selection relayout): walk a copy.
        const std::vector<KVScoreSystem*> systems = m_systems;
        for (KVScoreSystem* system : systems)
            system->mouseMoveEvent(m_lastMouseButtons, m_lastModifiers, p.x(), p.y(), bar, staff);
        // The loop may have changed m_systems, so the system found earlier is used only if it is
        // still listed.
        if (under && std::find(m_systems.begin(), m_systems.end(), under) != m_systems.end())
            under->hoverEvent(m_lastMouseButtons, m_lastModifiers, p.x(), p.y(), bar, staff);
    }

    const kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    // An active timer is left alone, because starting it again on every move would keep postponing
    // its timeout.
    if ((event->buttons() & Qt::LeftButton) && cursor && cursor->isMultiSelection() &&
        !(m_autoScrollTimer && m_autoScrollTimer->isActive())) {
        if (!m_autoScrollTimer) {
            m_autoScrollTimer = new QTimer(this);
            m_autoScrollTimer->setSingleShot(false);
            m_autoScrollTimer->setInterval(100);
        }
        // The connection is made at each start and removed on release; the unique flag prevents a
        // second one from doubling the scroll steps.
        connect(m_autoScrollTimer, &QTimer::timeout, this,
                &KVRendererImpl::continuousMouseMoveEvents, Qt::UniqueConnection);
        m_autoScrollTimer->start();
    }
}

void KVRendererImpl::continuousMouseMoveEvents()
{
    if (!m_widget)
        return;
    m_widget->setFocus(Qt::OtherFocusReason);
    const QRect widgetRect = m_widget->rect();
    // The scrolling margin is a quarter of the shorter side, at most 100: a widget of 800 by 300
    // gets 75.
    const int m = std::min(std::min(widgetRect.width(), widgetRect.height()) / 4, 100);
    const QRect inner = widgetRect.adjusted(m, m, -m, -m);
    if (inner.contains(m_lastMousePos))
        return;
    int dx = 0;
    int dy = 0;
    // The step equals the distance past the inner edge, so scrolling speeds up further out: with
    // the edge at 75 and the mouse at 30, each tick moves by -45.
    if (m_lastMousePos.x() < inner.left())
        dx = m_lastMousePos.x() - inner.left();
    else if (m_lastMousePos.x() > inner.right())
        dx = m_lastMousePos.x() - inner.right();
    if (m_lastMousePos.y() < inner.top())
        dy = m_lastMousePos.y() - inner.top();
    else if (m_lastMousePos.y() > inner.bottom())
        dy = m_lastMousePos.y() - inner.bottom();
    moveViewport(m_viewportPos.x() + dx, m_viewportPos.y() + dy, true, false);
    // The selection follows the scrolled content.
    QMouseEvent replay(QEvent::MouseMove, QPointF(m_lastMousePos),
                       QPointF(m_widget->mapToGlobal(m_lastMousePos)),
                       Qt::MouseButton(m_lastMouseButton), Qt::MouseButtons(m_lastMouseButtons),
                       Qt::KeyboardModifiers(m_lastModifiers));
    // The mouse position is unchanged but the content has moved beneath it, so the replay can
    // reach new bars. The timer is still active and is not started again.
    mouseMoveEvent(&replay);
}

void KVRendererImpl::mouseReleaseEvent(QMouseEvent*)
{
    if (m_autoScrollTimer) {
        m_autoScrollTimer->stop();
        disconnect(m_autoScrollTimer, &QTimer::timeout, this,
                   &KVRendererImpl::continuousMouseMoveEvents);
    }
    // Systems with a drag in progress receive the release alone; without any, every system does.
    // The targets are a copy, so changes to m_systems do not disturb the loop.
    std::vector<KVScoreSystem*> dragging;
    for (KVScoreSystem* system : m_systems) {
        if (system->dragInProgress())
            dragging.push_back(system);
    }
    const std::vector<KVScoreSystem*> targets = dragging.empty() ? m_systems : dragging;
    for (KVScoreSystem* system : targets)
        system->mouseReleaseEvent();
}
