/*
 * Paints a waiting notice and keeps its ring turning. Showing the widget starts a timer and hiding
 * it stops the timer, so a hidden page costs no ticks. Each tick moves m_angle on and asks for a
 * repaint, and paintEvent draws the whole page again from that angle. The first paint also sets
 * m_painted and emits firstPainted.
 */
#include "widgets/libraryloadingpage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace {

constexpr int FrameMs = 40;
constexpr int TurnMs = 900;
constexpr int Ring = 42;
constexpr int RingWidth = 4;
constexpr int RingToTitle = 22;
constexpr int TitleToText = 6;

QFont pageFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

LibraryLoadingPage::LibraryLoadingPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("libraryLoadingPage"));
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // area; its gradient fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LibraryLoadingPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = rect();
    // The library's page background: a gradient at 160 degrees over its dark grey.
    const double radians = qDegreesToRadians(160.0 - 90.0);
    const QPointF centre = area.center();
    // Half the gradient's length, chosen so that its end colours fall on two opposite corners. For
    // 800 x 600 it is (800 * 0.342 + 600 * 0.940) / 2, about 419.
    const double reach =
        (std::abs(area.width() * std::cos(radians)) + std::abs(area.height() * std::sin(radians))) /
        2.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    QLinearGradient gradient(centre - direction * reach, centre + direction * reach);
    gradient.setColorAt(0.0, QColor(0x26, 0x36, 0x40));
    gradient.setColorAt(0.55, QColor(0x22, 0x24, 0x27));
    gradient.setColorAt(1.0, QColor(0x15, 0x16, 0x18));
    painter.fillRect(area, gradient);

    const QFont title = pageFont(22, true);
    const QFont text = pageFont(13, false);
    const QString titleText = tr("Plenora Library");
    const QString line = tr("Loading, please wait\u2026");
    const QFontMetrics titleMetrics(title);
    const QFontMetrics textMetrics(text);
    const int height =
        Ring + RingToTitle + titleMetrics.height() + TitleToText + textMetrics.height();
    // The stack is centred as one block. The local height hides the widget's method, hence this->.
    int y = (this->height() - height) / 2;

    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen's width: a 38 wide ellipse with a 4 wide stroke measures 42 outside.
    const QRectF ring(width() / 2.0 - Ring / 2.0 + RingWidth / 2.0, y + RingWidth / 2.0,
                      Ring - RingWidth, Ring - RingWidth);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x3d, 0x41, 0x46), RingWidth));
    painter.drawEllipse(ring);
    // Arc angles are sixteenths of a degree, counted anticlockwise, so subtracting m_angle turns
    // the arc clockwise. The flat cap keeps it at exactly a quarter.
    painter.setPen(QPen(QColor(0x33, 0xb5, 0xe5), RingWidth, Qt::SolidLine, Qt::FlatCap));
    // The coloured quarter starts at the top and turns clockwise.
    painter.drawArc(ring, (135 - m_angle) * 16, -90 * 16);
    y += Ring + RingToTitle;

    painter.setPen(Qt::white);
    painter.setFont(title);
    painter.drawText(QRect(0, y, width(), titleMetrics.height()), Qt::AlignCenter, titleText);
    y += titleMetrics.height() + TitleToText;
    painter.setPen(QColor(0x80, 0x86, 0x8d));
    painter.setFont(text);
    painter.drawText(QRect(0, y, width(), textMetrics.height()), Qt::AlignCenter, line);

    if (!m_painted) {
        // Set before the signal, so a slot called directly already finds wasPainted() true.
        m_painted = true;
        emit firstPainted();
    }
}

void LibraryLoadingPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A second show event must not start another timer, as the first one's id would be lost and it
    // could not be stopped.
    if (!m_timerId)
        m_timerId = startTimer(FrameMs);
}

void LibraryLoadingPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
}

void LibraryLoadingPage::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // 360 * 40 / 900 is 16 degrees a tick, and 352 + 16 wraps to 8. This is integer division:
    // constants that do not divide evenly would make the turn slower than TurnMs.
    m_angle = (m_angle + 360 * FrameMs / TurnMs) % 360;
    update();
}
