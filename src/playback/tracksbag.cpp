#include "playback/tracksbag.h"

#include "playback/mastertrack.h"
#include "playback/tracksbagfooter.h"
#include "playback/tracksbagheader.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"

namespace {

TracksBagHeader::ButtonDescriptor button(const char* image, const QString& toolTip)
{
    return {QStringLiteral(":/icons/kv6/tracks/") + QLatin1String(image), QString(), 15, 14,
            toolTip};
}

} // namespace

TracksBag::TracksBag(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller)
{
    m_header =
        new TracksBagHeader(this, controller, tr("Track"), button("solo.png", tr("Reset Solo")),
                            button("mute.png", tr("Reset Mute")),
                            button("view_top.png", tr("View")), tr("Vol."), tr("Pan"));
    m_master = new MasterTrack(this, controller);
    m_footer = new TracksBagFooter(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_master->setConductor(nullptr);
    updateLayout();
}

TracksBag::~TracksBag() = default;

void TracksBag::adoptRows(const QList<TracksPanelRow*>& rows)
{
    for (TracksPanelRow* row : rows) {
        row->setParent(this);
        m_rows.append(row);
    }
    updateLayout();
}

void TracksBag::deleteRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    updateLayout();
}

void TracksBag::updateLayout()
{
    using namespace trackspanel;
    const int first = m_controller ? m_controller->firstVisibleTrack() : 0;
    const int count = m_controller ? m_controller->visibleTrackCount() : 0;
    m_header->setGeometry(0, 0, TrackColumnWidth, HeaderHeight);
    int y = HeaderHeight;
    for (int i = 0; i < m_rows.size(); ++i) {
        TracksPanelRow* row = m_rows[i];
        const bool shown = i >= first && i < first + count;
        if (shown) {
            row->setGeometry(0, y, TrackColumnWidth, RowHeight);
            y += RowHeight;
        }
        row->setVisible(shown);
    }
    // Rows the column has room for but no track fills stay empty.
    y = HeaderHeight + count * RowHeight;
    m_master->setGeometry(0, y, TrackColumnWidth, MasterRowHeight);
    m_footer->setGeometry(0, y + MasterRowHeight, TrackColumnWidth, FooterHeight);
    updateGeometry();
}

void TracksBag::setConductor(wyn::Conductor* conductor)
{
    m_master->setConductor(conductor);
}

void TracksBag::setState(TracksPanelRow::State state)
{
    for (TracksPanelRow* row : m_rows)
        row->setState(state);
    if (state == TracksPanelRow::Stopped)
        m_master->enableControls();
    else
        m_master->disableAutomatedControls();
}

QSize TracksBag::sizeHint() const
{
    const int height = m_controller ? m_controller->panelHeight() : trackspanel::panelHeight(0);
    return {trackspanel::TrackColumnWidth, height};
}
