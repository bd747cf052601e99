/*
 * Animates a spinner with a timer that only asks for repaints; the paint itself advances the
 * process-wide angle. start() and stop() keep the timer, the running flag and the visibility in
 * step, and stop() also serves restarts and destruction.
 */
#include "widgets/waitingwidget.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
int g_rotation = 0;
}

WaitingWidget::WaitingWidget(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    hide();
}

WaitingWidget::~WaitingWidget()
{
    stop();
}

int WaitingWidget::rotation()
{
    return g_rotation;
}

void WaitingWidget::start(const QString&)
{
    if (m_running)
        stop();
    // Emitted before m_running is set, so a slot that calls isSpinning() still gets false.
    emit runningChanged(true);
    resize(50, 50);
    if (const QWidget* p = parentWidget()) {
        const QRect area = p->geometry();
        // Subtracting the parent's own origin gives child coordinates: a parent at 100 and 800
        // wide yields 499 - 100 - 25 = 374.
        move((area.left() + area.right()) / 2 - area.left() - 25,
             (area.top() + area.bottom()) / 2 - area.top() - 25);
    }
    show();
    raise();
    m_running = true;
    m_timerId = startTimer(50);
}

void WaitingWidget::stop()
{
    if (!m_running)
        return;
    if (m_timerId >= 0)
        killTimer(m_timerId);
    m_timerId = -1;
    // Cleared before the signal, so a slot that calls stop() again returns at once.
    m_running = false;
    emit runningChanged(false);
    hide();
}

void WaitingWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        update();
    else
        QWidget::timerEvent(event);
}

void WaitingWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::transparent);

    painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 8.0, 8.0, Qt::AbsoluteSize);

    const QRect r = rect();
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    const QRect square(QPoint(cx - 15, cy - 15), QPoint(cx + 14, cy + 14));
    painter.setBrush(Qt::NoBrush);
    // Twenty arcs of 145/16 degree, about 181 degrees together, run clockwise from thin dark grey
    // (30) to thick light grey (243).
    for (int i = 0; i < 20; ++i) {
        const int grey = 30 + i * (255 - 30) / 20;
        painter.setPen(QPen(QColor(grey, grey, grey, 255), 1.0 + 3.0 * i / 20.0, Qt::SolidLine,
                            Qt::SquareCap, Qt::BevelJoin));
        painter.drawArc(square, -(g_rotation + 145 * i), 145);
    }
    // 150/16 degree is about 9.4 degrees a paint, so a full turn takes some 38 paints, or about 2
    // seconds at the timer's pace.
    g_rotation += 150;
}
