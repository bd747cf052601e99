#include "widgets/waitingwidget.h"

#include <QPainter>

namespace {
constexpr int kSize = 64;
constexpr int kSpokes = 12;
} // namespace

WaitingWidget::WaitingWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kSize, kSize);
    hide();
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void WaitingWidget::start(const QString&)
{
    centreOnParent();
    show();
    raise();
    m_timer.start();
}

void WaitingWidget::stop()
{
    m_timer.stop();
    hide();
}

void WaitingWidget::centreOnParent()
{
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
}

void WaitingWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor c(235, 235, 235);
        c.setAlphaF(1.0 - 0.8 * age / double(kSpokes));
        painter.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -12), QPointF(0, -26));
        painter.restore();
    }
}
