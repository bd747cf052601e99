/*
 * Lays out, paints and handles a row of tabs in which neighbours share one pixel column. m_tabs
 * owns the tabs, while m_current, m_hovered and m_pressed only point at them and must be cleared
 * before a tab is destroyed. layoutTabs derives m_widths and m_shapes from the tab count and the
 * bar's width; hit tests, painting and text cutting read them, so it must run after either
 * changes. Mouse handlers first ask the host for the transport state, then emit signals. A click
 * on a close box only requests the close; the tab goes when removeTab is called.
 */
#include "widgets/tabbar.h"

#include "widgets/nineslicepixmap.h"
#include "widgets/tabbartab.h"
#include "widgets/widgetshost.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// Width of a tab while there is room; with the shared column each tab takes 179 pixels of the row.
constexpr int kFullWidth = 180;
constexpr int kTop = 10;
constexpr int kHeight = 33;

struct TabImages
{
    QPixmap left, middle, right;
};

struct Skin
{
    TabImages active, highlight, inactive;
    QPixmap closeOff, closeOn, closeClicked;
};

// Loaded at the first paint of any tab bar, kept for the whole run.
const Skin& skin()
{
    // Created on first use because a QPixmap needs the application object to exist.
    static const Skin images = [] {
        const QString folder = QStringLiteral(":/tabBar/icons/kv6/tabBar/");
        auto load = [&](const char* name) { return QPixmap(folder + QLatin1String(name)); };
        auto tab = [&](const char* prefix) {
            const QString p = QLatin1String(prefix);
            return TabImages{QPixmap(folder + p + QStringLiteral("_tab_left.png")),
                             QPixmap(folder + p + QStringLiteral("_tab_middle.png")),
                             QPixmap(folder + p + QStringLiteral("_tab_right.png"))};
        };
        return Skin{tab("active"),         tab("highlight"),     tab("inactive"),
                    load("close_off.png"), load("close_on.png"), load("close_clicked.png")};
    }();
    return images;
}

// A box of 12 by 12 pixels in the bar's coordinates: for a tab at 0 of width 180, x runs from 159
// to 170.
QRect closeBox(int x, int width)
{
    return QRect(QPoint(x + width - 21, 16), QPoint(x + width - 10, 27));
}

WidgetsHost::TransportState transportState(const WidgetsHost* host)
{
    // Without a host the bar counts as Missing, so it ignores the mouse and removeTab does
    // nothing.
    return host ? host->transportState() : WidgetsHost::TransportState::Missing;
}

} // namespace

// Gate for presses and releases. Missing and Loading refuse the event; Playing asks for a stop and
// still lets the event through. It runs before the button is looked at, so a right click stops
// playback too.
bool TabBar::admitMouse()
{
    const WidgetsHost::TransportState state = transportState(m_host);
    if (state == WidgetsHost::TransportState::Missing ||
        state == WidgetsHost::TransportState::Loading)
        return false;
    if (state == WidgetsHost::TransportState::Playing)
        emit playbackStopRequested();
    return true;
}

TabBar::TabBar(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // show.
    setMouseTracking(true);
}

TabBar::~TabBar() = default;

int TabBar::indexOf(const TabBarTab* tab) const
{
    if (!tab)
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (m_tabs[size_t(i)].get() == tab)
            return i;
    }
    return -1;
}

TabBarTab* TabBar::tabAt(int index) const
{
    // Null for an index out of range; callers rely on this instead of checking bounds themselves.
    return index >= 0 && index < count() ? m_tabs[size_t(index)].get() : nullptr;
}

int TabBar::addTab(const QString& text, const QFont& font, const QColor& colour)
{
    m_tabs.push_back(std::make_unique<TabBarTab>(text, font, colour));
    // The new tab becomes current and hovered, but currentChanged is not emitted. The pointer
    // outlives growth of the list, since the list holds owners and not the tabs themselves.
    m_current = m_tabs.back().get();
    m_hovered = m_current;
    layoutTabs();
    update();
    return count() - 1;
}

void TabBar::removeTab(int index)
{
    const WidgetsHost::TransportState state = transportState(m_host);
    if (state == WidgetsHost::TransportState::Missing ||
        state == WidgetsHost::TransportState::Loading)
        return;
    TabBarTab* tab = tabAt(index);
    if (!tab)
        return;
    // A null host reports Missing and has returned above, so m_host can be used here. Removing a
    // tab other than the active view's lets playback go on.
    if (state == WidgetsHost::TransportState::Playing && index == m_host->activeDocumentViewIndex())
        emit playbackStopRequested();
    // Cleared before the erase destroys the tab. No neighbour takes over: after the current tab
    // goes, currentIndex() is -1 until a tab is chosen or added.
    if (m_current == tab)
        m_current = nullptr;
    if (m_hovered == tab)
        m_hovered = nullptr;
    if (m_pressed == tab)
        m_pressed = nullptr;
    m_tabs.erase(m_tabs.begin() + index);
    layoutTabs();
    update();
}

void TabBar::moveTab(int from, int to)
{
    if (!tabAt(from) || !tabAt(to) || from == to)
        return;
    auto moved = std::move(m_tabs[size_t(from)]);
    m_tabs.erase(m_tabs.begin() + from);
    // The target index counts after the removal: moving 0 to 2 in A, B, C gives B, C, A. Only
    // owners move, so the current tab stays current at its new place.
    m_tabs.insert(m_tabs.begin() + to, std::move(moved));
    layoutTabs();
    update();
}

int TabBar::currentIndex() const
{
    return indexOf(m_current);
}

void TabBar::setCurrentIndex(int index)
{
    // An index out of range leaves no tab current; no signal is sent.
    m_current = tabAt(index);
    update();
}

QString TabBar::tabText(int index) const
{
    const TabBarTab* tab = tabAt(index);
    return tab ? tab->text : QString();
}

void TabBar::setTabText(int index, const QString& text)
{
    if (TabBarTab* tab = tabAt(index)) {
        tab->text = text;
        // Widths do not depend on the text, so a repaint is enough.
        update();
    }
}

QVariant TabBar::tabData(int index) const
{
    const TabBarTab* tab = tabAt(index);
    return tab ? tab->data : QVariant();
}

void TabBar::setTabData(int index, const QVariant& data)
{
    if (TabBarTab* tab = tabAt(index))
        tab->data = data;
}

int TabBar::tabX(int index) const
{
    int x = 0;
    // Each tab starts on the last column of the one before: widths of 180 give 0, 179, 358.
    for (int i = 0; i < index; ++i)
        x += m_widths.at(i) - 1;
    return x;
}

QSize TabBar::sizeHint() const
{
    // Starts at 1 because each tab adds its width less the shared column: two tabs of 180 give
    // 359.
    int width = 1;
    for (int w : m_widths)
        width += w - 1;
    return {width, kHeight};
}

void TabBar::layoutTabs()
{
    const int n = count();
    const int w = width();
    m_widths.clear();
    m_shapes.clear();
    if (n > 0 && n * (kFullWidth - 1) <= w) {
        for (int i = 0; i < n; ++i)
            m_widths.append(kFullWidth);
    } else if (n > 0) {
        // Shares out the width when full tabs do not fit, the first ones taking the spare pixels.
        // For 500 pixels and 3 tabs, base is 167 and wider is 2, so the widths are 168, 168 and
        // 167, and the steps of 167, 167 and 166 add up to 500.
        const int base = (w - 1 + n) / n;
        const int wider = w - n * (base - 1);
        for (int i = 0; i < n; ++i)
            m_widths.append(i < wider ? base + 1 : base);
    }
    // Shapes start at x 0 in their tab's own coordinates; hitTest moves them into place with tabX.
    for (int width : m_widths)
        m_shapes.append(QRect(QPoint(0, kTop), QPoint(width - 1, kHeight - 1)));
    // sizeHint() is computed from the widths, so the parent layout has to ask again.
    updateGeometry();
}

TabBar::Hit TabBar::hitTest(const QPoint& point) const
{
    // Runs from the right, so a shared column is first met as part of the right-hand tab.
    for (int i = count() - 1; i >= 0; --i) {
        const int x = tabX(i);
        if (!m_shapes.at(i).translated(x, 0).contains(point))
            continue;
        int taken = i;
        // The column shared with the left neighbour belongs to the neighbour, unless this tab is
        // the current one (drawn on top).
        const bool shared = m_shapes.at(i).translated(x - (m_widths.at(i) - 1), 0).contains(point);
        // The shape moved left by its width less one ends at x, so only column x passes both
        // tests. With tabs of 180, column 179 goes to tab 0 unless tab 1 is current.
        if (i > 0 && m_tabs[size_t(i)].get() != m_current && shared)
            taken = i - 1;
        // The close box is that of the tab that finally got the point, not of the one first met.
        return {taken, closeBox(tabX(taken), m_widths.at(taken)).contains(point)};
    }
    return {};
}

QString TabBar::displayedText(int index) const
{
    const TabBarTab* tab = tabAt(index);
    if (!tab)
        return {};
    QString text = tab->text;
    const bool starred = text.endsWith(QLatin1Char('*'));
    // The star is taken off before the text is shortened and put back afterwards, so it survives
    // however narrow the tab is.
    if (starred)
        text.chop(1);
    const QFontMetrics metrics(tab->font);
    // A tab of 180 leaves 142 pixels for the text; the star comes on top of that.
    text = metrics.elidedText(text, Qt::ElideRight, m_widths.value(index) - 38);
    return starred ? text + QLatin1Char('*') : text;
}

void TabBar::paintTab(QPainter& painter, int index, bool current)
{
    const Skin& images = skin();
    const TabBarTab* tab = m_tabs[size_t(index)].get();
    const int x = tabX(index);
    const int w = m_widths.at(index);
    const TabImages& set = current            ? images.active
                           : tab == m_hovered ? images.highlight
                                              : images.inactive;
    painter.drawPixmap(x, kTop, set.left);
    // The middle fills what the end pictures leave: at width 180 it covers columns 17 to 163, and
    // the right picture, drawn later, starts on 163. Corner 0 stretches the whole picture. At 33
    // or less there is nothing to fill.
    if (w > 33)
        painter.drawPixmap(x + 17, kTop,
                           buildNineSlicePixmap(set.middle, 0, QRect(0, 0, w - 33, 24)));
    painter.drawPixmap(x + w - 17, kTop, set.right);

    painter.setFont(tab->font);
    const QString text = displayedText(index);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    // A dark copy goes first, one pixel higher than the real text, and shows as an edge above the
    // letters.
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(QRect(QPoint(x + 13, 10), QPoint(x + w + 12, 32)), flags, text);
    painter.setPen(current ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xB9, 0xB9, 0xB9));
    painter.drawText(QRect(QPoint(x + 13, 11), QPoint(x + w + 12, 33)), flags, text);

    const bool hovered = tab == m_hovered;
    // The two close flags belong to the bar as a whole; the test for the hovered tab limits them
    // to one box. Pressed goes before hovered.
    const QPixmap& close = (m_closePressed && hovered)   ? images.closeClicked
                           : (m_closeHovered && hovered) ? images.closeOn
                                                         : images.closeOff;
    painter.drawPixmap(x + w - 21, 16, close);
}

void TabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int current = currentIndex();
    for (int i = 0; i < count(); ++i) {
        if (i != current)
            paintTab(painter, i, false);
    }
    // Drawn last so that the current tab covers the columns it shares with both neighbours, as
    // hitTest assumes.
    if (current >= 0)
        paintTab(painter, current, true);
}

void TabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
    window()->update();
}

void TabBar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The close flags can stay as they are, because paintTab heeds them only on the hovered tab.
    m_hovered = nullptr;
    update();
}

void TabBar::mousePressEvent(QMouseEvent* event)
{
    if (!admitMouse())
        return;
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::MiddleButton)
        return;
    const TabBarTab* oldCurrent = m_current;
    const bool oldClosePressed = m_closePressed;
    m_closeHovered = false;
    const Hit hit = hitTest(event->position().toPoint());
    m_pressed = tabAt(hit.index);
    m_closePressed = hit.onCloseBox;
    // A middle press only remembers its tab; the release decides whether to close it.
    if (!m_pressed || button == Qt::MiddleButton)
        return;
    // Pressing a close box does not select its tab, so a background tab can be closed without
    // switching to it.
    if (!hit.onCloseBox)
        m_current = m_pressed;
    emit documentsPageRequested();
    if (m_current == oldCurrent && m_closePressed == oldClosePressed)
        return;
    update();
    // Also reached when only the close flag changed, so listeners can get the same index again.
    if (m_current)
        emit currentChanged(currentIndex());
}

void TabBar::mouseMoveEvent(QMouseEvent* event)
{
    // Asks for the state directly and not through admitMouse, so merely moving the mouse does not
    // stop playback.
    const WidgetsHost::TransportState state = transportState(m_host);
    if (state == WidgetsHost::TransportState::Missing ||
        state == WidgetsHost::TransportState::Loading)
        return;
    const Hit hit = hitTest(event->position().toPoint());
    if (event->buttons() & Qt::LeftButton) {
        m_closeHovered = false;
        m_hovered = tabAt(hit.index);
        // Follows the pointer during a drag: leaving the close box of the pressed tab cancels the
        // close, and coming back arms it again, since m_pressed is kept.
        m_closePressed = m_pressed && m_hovered == m_pressed && hit.onCloseBox;
        update();
        return;
    }
    m_closePressed = false;
    TabBarTab* hovered = tabAt(hit.index);
    // Moves arrive in great number, so nothing is repainted unless the tab or the close state
    // changed.
    if (hovered == m_hovered && hit.onCloseBox == m_closeHovered)
        return;
    m_hovered = hovered;
    m_closeHovered = hit.onCloseBox;
    update();
}

void TabBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!admitMouse())
        return;
    const QPoint point = event->position().toPoint();
    const TabBarTab* under = tabAt(hitTest(point).index);
    // Gives -1 when the press hit no tab or its tab has been removed since, and then no close is
    // requested.
    const int pressed = indexOf(m_pressed);
    if (pressed >= 0 &&
        (m_closePressed || (event->button() == Qt::MiddleButton && under == m_pressed)))
        emit tabCloseRequested(pressed);
    // Tested afresh because a slot of tabCloseRequested may have removed the tab and shifted the
    // others, which makes the earlier result stale.
    const Hit hit = hitTest(point);
    m_hovered = tabAt(hit.index);
    m_closeHovered = hit.onCloseBox;
    m_closePressed = false;
    m_pressed = nullptr;
    update();
}
