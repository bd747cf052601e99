/*
 * Paints one status bar cell by hand. The setters store the new text or font and ask for a
 * repaint, and the paint pass does the layout: it elides the text to the room left beside the
 * icon, draws it centred, then moves the icon button next to it. Double clicks on the cell and on
 * its icon button both end in onDoubleClick().
 */
#include "features/statusbaritem.h"

#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPushButton>

#include <cmath>

// paintEvent() takes the same 10 pixels off again: a width of 50 gives a hint of 60 and, without
// an icon, 50 pixels for text.
StatusBarItem::StatusBarItem(QWidget* parent, const QString& text, int width, int height)
    : QWidget(parent), m_iconButton(new QPushButton(this)), m_text(text),
      m_font(QStringLiteral("arial"), 6, QFont::Normal), m_width(width + 10), m_height(height)
{
    // Replaces the point size given above, so the text height no longer depends on the screen's
    // DPI.
    m_font.setPixelSize(11);
    m_iconButton->setFlat(true);
    m_iconButton->setStyleSheet(QStringLiteral("QPushButton {border-style:none;margin:0px;}"));
    m_iconButton->setContentsMargins(0, 0, 0, 0);
    m_iconButton->setFocusPolicy(Qt::NoFocus);
    m_iconButton->setGeometry(5, 1, 16, height);
    m_iconButton->hide();
    // The button receives its own mouse events, so double clicks on it are caught in
    // eventFilter().
    m_iconButton->installEventFilter(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

StatusBarItem::~StatusBarItem() = default;

void StatusBarItem::setText(const QString& text)
{
    m_text = text;
    update();
}

void StatusBarItem::setIcon(const QIcon& icon)
{
    m_iconButton->setIcon(icon);
    m_iconButton->show();
}

void StatusBarItem::setIconSize(const QSize& size)
{
    m_iconButton->setIconSize(size);
    m_iconButton->setFixedSize(size);
}

void StatusBarItem::setItemFont(const QFont& font)
{
    m_font = font;
    update();
}

void StatusBarItem::setSeparator(QWidget* separator)
{
    m_separator = separator;
}

void StatusBarItem::showWithSeparator()
{
    if (m_separator)
        m_separator->show();
    show();
}

void StatusBarItem::hideWithSeparator()
{
    if (m_separator)
        m_separator->hide();
    hide();
}

QSize StatusBarItem::sizeHint() const
{
    return {m_width, m_height};
}

bool StatusBarItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_iconButton && event->type() == QEvent::MouseButtonDblClick)
        emit onDoubleClick();
    // The event is only observed; the button still handles it.
    return QWidget::eventFilter(watched, event);
}

void StatusBarItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    emit onDoubleClick();
}

void StatusBarItem::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // A hidden button takes no room, so a cell without an icon centres its text over the full
    // width.
    const int iconWidth = m_iconButton->isHidden() ? 0 : m_iconButton->width();
    // The widget's own width: the expanding title cell is wider than its size hint.
    const int available = width() - iconWidth - 10;
    const QFontMetrics metrics(m_font);
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, available);
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setPen(QColor(38, 38, 38));
    painter.drawText(QRect(iconWidth + 5, 1, available, m_height - 1), Qt::AlignCenter, shown);
    // The icon stands just left of the centred text, centred vertically.
    const int x = (available - metrics.horizontalAdvance(shown)) / 2 + 5;
    const int y =
        static_cast<int>(std::ceil((sizeHint().height() - m_iconButton->height()) * 0.5)) + 1;
    // With a 16 pixel icon, 100 pixels available and a text 60 wide, the text starts at 16 + 5 +
    // 20 = 41 and x is 25, so the icon ends where the text begins.
    m_iconButton->move(x, y);
}
