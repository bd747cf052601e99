#include "document/documentview.h"

#include "document/document.h"
#include "document/documentnaming.h"
#include "document/standardscoreviews.h"
#include "kv/core.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"
#include "renderer/kvrendererstylesheet.h"
#include "widgets/customscrollbar.h"

#include <QGridLayout>
#include <QPalette>

#include <cmath>

namespace {
bool g_smoothScrolling = false;
}

const std::array<float, 11> DocumentView::ZoomTable = {0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f,
                                                       1.25f, 1.5f, 2.0f,  4.0f, 8.0f};

DocumentView::DocumentView(Document* document, const KVRendererStylesheet* stylesheet)
    : m_document(document),
      m_stylesheet(stylesheet ? std::make_unique<KVRendererStylesheet>(*stylesheet)
                              : std::make_unique<KVRendererStylesheet>())
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_verticalBar = new CustomScrollBar(Qt::Vertical);
    m_verticalBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_verticalBar->setBottomEdgeFlag(true);
    m_horizontalBar = new CustomScrollBar(Qt::Horizontal);
    m_horizontalBar->setRightEdgeFlag(true);

    // The score view: a blank page until the renderer takes this place.
    m_renderer = new QWidget;
    m_renderer->setObjectName(QStringLiteral("renderer"));
    m_renderer->setFocusPolicy(Qt::StrongFocus);
    m_renderer->setAutoFillBackground(true);
    QPalette palette = m_renderer->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_renderer->setPalette(palette);

    m_layout->addWidget(m_renderer, 0, 0);
    m_layout->addWidget(m_horizontalBar, 1, 0);
    m_layout->addWidget(m_verticalBar, 0, 1);

    if (!m_document)
        return;
    connect(m_document.get(), &Document::documentModified, this,
            &DocumentView::shouldUpdateDocumentName);
    connect(m_document.get(), &Document::documentSaved, this,
            &DocumentView::shouldUpdateDocumentName);
    connect(m_document.get(), &Document::fileNameChanged, this,
            &DocumentView::shouldUpdateDocumentName);

    createScoreViews();
    if (kv::ScoreCursor* cursor = scoreCursor()) {
        cursor->moveToTrackAndBarIndex(0, 0, false);
        cursor->firstBeat();
    }
    zoomFactorValueChanged(1.0f);
    m_document->addView(this);
    m_multiVoiceEdition = kv::Core::isMultiVoiceEdition();

    // A stringed cursor track starts on the staff the full score shows first.
    kv::ScoreCursor* cursor = scoreCursor();
    kv::Score* score = m_document->score();
    if (cursor && cursor->isTrackValid() && cursor->track()->isStringed() &&
        score->views().count() > 0) {
        const kv::TrackViewGroup* group = score->views().view(0)->trackViewGroup(0);
        if (group)
            cursor->setTrackViewType(group->hasTablature()          ? 2
                                     : group->hasStandardNotation() ? 1
                                                                    : 4);
    }
    showTrack(0);
}

DocumentView::~DocumentView()
{
    clearScoreViews();
    if (m_document)
        m_document->removeView(this);
}

void DocumentView::setStylesheet(const KVRendererStylesheet& stylesheet)
{
    *m_stylesheet = stylesheet;
}

kv::ScoreCursor* DocumentView::scoreCursor() const
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    return score ? score->cursor() : nullptr;
}

kv::ScoreView* DocumentView::activeScoreView() const
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    return score ? score->views().activeView() : nullptr;
}

void DocumentView::setScrollBarsVisible(bool visible)
{
    m_verticalBar->setVisible(visible);
    m_horizontalBar->setVisible(visible);
}

bool DocumentView::isPlaying() const
{
    return m_document && !m_document->isStopped();
}

void DocumentView::setSmoothScrolling(bool on)
{
    g_smoothScrolling = on;
}

bool DocumentView::smoothScrolling()
{
    return g_smoothScrolling;
}

void DocumentView::shouldUpdateDocumentName()
{
    if (!m_document)
        return;
    QString name = documentDisplayName(*m_document);
    if (name.isEmpty())
        name = tr("[New score]");
    if (m_document->isModified())
        name += QLatin1Char('*');
    emit tabNameChanged(this, name);
}

int DocumentView::zoomIndexForFactor(float factor)
{
    float best = 0.0f;
    int index = -1;
    for (int i = 0; i < int(ZoomTable.size()); ++i) {
        if (std::fabs(ZoomTable[size_t(i)] - factor) < std::fabs(best - factor)) {
            best = ZoomTable[size_t(i)];
            index = i;
        }
    }
    return index < 0 ? 3 : index;
}

void DocumentView::zoomFactorValueChanged(float factor)
{
    const int index = zoomIndexForFactor(factor);
    if (factor == ZoomTable[size_t(index)]) {
        zoomFactorIndexChanged(index);
        return;
    }
    m_zoomIndex = FreeZoom;
    m_zoomFactor = factor;
}

void DocumentView::zoomFactorIndexChanged(int index)
{
    if (index == FreeZoom)
        return;
    m_zoomIndex = index;
    // The fit indices follow the page size, which the renderer lays out; until then they zoom
    // to 1.0.
    m_zoomFactor = index >= 0 && index < int(ZoomTable.size()) ? ZoomTable[size_t(index)] : 1.0f;
}

void DocumentView::setPageMode()
{
    applyDisplayMode(PageMode, 1);
}

void DocumentView::setPageModeTwoByColumn()
{
    applyDisplayMode(PageMode, 2);
}

void DocumentView::setParchmentMode()
{
    applyDisplayMode(ParchmentMode, m_pageColumns);
}

void DocumentView::setVerticalScreenMode()
{
    applyDisplayMode(VerticalScreenMode, m_pageColumns);
}

void DocumentView::setHorizontalScreenMode()
{
    applyDisplayMode(HorizontalScreenMode, m_pageColumns);
}

void DocumentView::applyDisplayMode(int mode, int pageColumns)
{
    const bool changed = mode != m_displayMode || pageColumns != m_pageColumns;
    m_displayMode = mode;
    m_pageColumns = pageColumns;
    if (unsigned(m_zoomIndex) > unsigned(ZoomTable.size() - 1))
        zoomFactorIndexChanged(m_zoomIndex);
    emit displayChanged();
    if (changed && m_document)
        m_document->setModified(true);
}

void DocumentView::setDisplayedView(int n)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (n < 0 || !score) {
        m_shownView = -1;
    } else {
        if (kv::ScoreCursor* cursor = score->cursor()) {
            cursor->setTrackViewType(cursor->trackViewType());
            cursor->setStaffIndex(cursor->staffIndex());
        }
        kv::ScoreViewCollection& views = score->views();
        const int shown = n < views.count() ? n : 0;
        const bool changed = shown != m_shownView;
        m_shownView = shown;
        views.setActiveView(shown);
        if (unsigned(m_zoomIndex) > unsigned(ZoomTable.size() - 1))
            zoomFactorIndexChanged(m_zoomIndex);
        m_renderer->setFocus(Qt::OtherFocusReason);
        if (changed)
            m_document->setModified(true);
    }
    emit displayChanged();
}

void DocumentView::showTrack(int track)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score)
        return;
    if (m_shownView >= 0) {
        const kv::ScoreView* view = score->views().view(m_shownView);
        if (view && view->containsTrackIndex(track))
            return;
    }
    setDisplayedView(score->hasTracks() ? track + 1 : 0);
}

void DocumentView::createScoreViews()
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score)
        return;
    clearScoreViews();
    StandardScoreViews::create(*score);
    emit displayChanged();
}

void DocumentView::clearScoreViews()
{
    m_shownView = -1;
    if (kv::Score* score = m_document ? m_document->score() : nullptr)
        StandardScoreViews::deleteAll(*score);
}
