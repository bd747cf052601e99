/*
 * Joins the track column on the left and the bar overview on the right, passes on the overview's
 * mouse presses as its own signal, and turns wheel events into scrolling of the overview's
 * vertical scroll bar.
 */
#include "playback/tracksmainwidget.h"

#include "playback/barsbag.h"
#include "playback/tracksbag.h"
#include "playback/trackspanelmetrics.h"
#include "widgets/customscrollbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

TracksMainWidget::TracksMainWidget(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller)
{
    m_barsBag = new BarsBag(this, controller);
    m_tracksBag = new TracksBag(this, controller);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tracksBag);
    layout->addWidget(m_barsBag);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_barsBag, &BarsBag::mousePressed, this, &TracksMainWidget::mousePressed);
}

TracksMainWidget::~TracksMainWidget()
{
    // The children are deleted later, in QWidget's destructor, when this class's part is already
    // gone; no press may be forwarded by then.
    disconnect(m_barsBag, &BarsBag::mousePressed, this, &TracksMainWidget::mousePressed);
}

QSize TracksMainWidget::sizeHint() const
{
    return {m_tracksBag->sizeHint().width() + m_barsBag->sizeHint().width(),
            m_tracksBag->sizeHint().height()};
}

void TracksMainWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x37, 0x37, 0x37));
}

void TracksMainWidget::wheelEvent(QWheelEvent* event)
{
    // One row per notch of 120; wheel up scrolls up.
    const int notches = event->angleDelta().y() / 8 / 15;
    QScrollBar* bar = m_barsBag->verticalScrollBar();
    // A delta of 120 moves the bar 21 pixels; a smaller one such as 60 divides to zero notches and
    // moves nothing.
    bar->setValue(bar->value() - trackspanel::RowHeight * notches);
    event->accept();
}
