#include "playback/barsbag.h"

#include "kv/score.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// The strip of bar numbers above the overview.
class BarRuler : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        static const QPixmap background(QStringLiteral(":/icons/kv6/tracks/header_bg.png"));
        QPainter painter(this);
        painter.drawPixmap(rect(), background);
    }
};

} // namespace

BarsBag::BarsBag(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller), m_ruler(new BarRuler(this)),
      m_vertical(new QScrollBar(Qt::Vertical, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_vertical->setSingleStep(trackspanel::RowHeight);
    m_vertical->setPageStep(trackspanel::RowHeight);
    connect(m_vertical, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_controller)
            m_controller->setFirstVisibleTrack(value / trackspanel::RowHeight);
    });
    updateLayout();
}

BarsBag::~BarsBag() = default;

void BarsBag::setCurrentBar(int, int bar)
{
    m_currentBar = bar;
    update();
}

void BarsBag::updateScrollBars()
{
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    const int tracks = score ? score->trackCount() : 0;
    const int visible = m_controller ? m_controller->visibleTrackCount() : 0;
    const int hidden = std::max(0, tracks - visible);
    m_vertical->setRange(0, hidden * trackspanel::RowHeight);
    m_vertical->setVisible(hidden > 0);
}

void BarsBag::updateLayout()
{
    using namespace trackspanel;
    m_ruler->setGeometry(0, 0, width(), HeaderHeight);
    const int rows = m_controller ? m_controller->visibleTrackCount() : 0;
    m_vertical->setGeometry(width() - ScrollBarThickness, HeaderHeight, ScrollBarThickness,
                            rows * RowHeight);
    updateGeometry();
}

QSize BarsBag::sizeHint() const
{
    const int height = m_controller ? m_controller->panelHeight() : trackspanel::panelHeight(0);
    return {trackspanel::BarCellWidth * 8, height};
}

void BarsBag::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed();
    event->accept();
}

void BarsBag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x37, 0x37, 0x37));
}

void BarsBag::resizeEvent(QResizeEvent*)
{
    updateLayout();
}
