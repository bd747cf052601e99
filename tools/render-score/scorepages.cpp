/*
 * Keeps one renderer widget over a score and paints its laid-out pages into an image, onto a
 * caller's device or strip by strip. The constructor does the whole setup and layout. The painting
 * methods first pass through fitWidget(), which may enlarge the widget, and then give a QPainter
 * to the renderer. The destructor undoes the constructor's steps in reverse order.
 */
#include "scorepages.h"

#include "document/standardscoreviews.h"
#include "kv/core.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreviewcollection.h"
#include "renderer/kvrenderer.h"

#include <QPainter>

#include <algorithm>

// The initializer list reads the multi-voice flag before the body turns it on, so
// m_multiVoiceBefore holds the caller's value for the destructor.
ScorePages::ScorePages(kv::Score& score, KVRendererStylesheet* stylesheet, DisplayMode mode,
                       float zoom)
    : m_score(score), m_multiVoiceBefore(kv::Core::isMultiVoiceEdition())
{
    kv::Core::setMultiVoiceEdition(true);
    StandardScoreViews::create(score);
    score.views().setActiveView(0);
    m_renderer = std::make_unique<KVRenderer>(nullptr, stylesheet);
    KVRenderer& renderer = *m_renderer;
    const kv::PageSetup& setup = score.modelPrivate()->pageSetup();
    const bool landscape = setup.orientation == 1;
    renderer.setUpdatesBlocked(true);
    renderer.setMiniBrowserEnabled(false);
    // The setup keeps the sides as for upright paper, so landscape swaps them: 210 by 297 is
    // passed on as 297 by 210.
    renderer.setPaperSize(landscape ? QSizeF(setup.paperHeight, setup.paperWidth)
                                    : QSizeF(setup.paperWidth, setup.paperHeight));
    renderer.setTopMargin(float(setup.marginTop));
    renderer.setLeftMargin(float(setup.marginLeft));
    renderer.setRightMargin(float(setup.marginRight));
    renderer.setBottomMargin(float(setup.marginBottom));
    const QSize paper = renderer.paperSizePixels();
    // The whole page is visible, so that its paper is painted.
    renderer.resize(int(paper.width() * zoom) + 80, int(paper.height() * zoom) + 80);
    renderer.setZoom(zoom);
    renderer.show();
    renderer.setUpdatesBlocked(false);
    renderer.setDisplayMode(mode);
    renderer.setScoreView(score.views().view(0));
    renderer.ensureLayout();
}

ScorePages::~ScorePages()
{
    // The renderer shows a view from the score's collection, so it lets go of it and is destroyed
    // before deleteAll() removes the standard views.
    m_renderer->setScoreView(nullptr);
    m_renderer.reset();
    StandardScoreViews::deleteAll(m_score);
    kv::Core::setMultiVoiceEdition(m_multiVoiceBefore);
}

int ScorePages::pageCount() const
{
    return m_renderer->pageCount();
}

QSize ScorePages::pageSize(int page) const
{
    // QSize times a factor rounds to whole pixels: a side of 595 at zoom 1.5 gives 893.
    return m_renderer->pageRect(page).size() * m_renderer->zoom();
}

QImage ScorePages::paintPage(int page)
{
    fitWidget(page);
    QImage image(pageSize(page), QImage::Format_RGB32);
    image.fill(Qt::white);
    paintPage(page, &image);
    return image;
}

void ScorePages::fitWidget(int page)
{
    const float zoom = m_renderer->zoom();
    // The paper is painted over the widget's visible area only: a page longer or wider than the
    // widget (the screen and parchment modes) first grows the widget to it. The vertical screen
    // mode lays its systems out over the widget's width, which therefore stays.
    const QSize widget = m_renderer->size();
    // expandedTo() takes the larger of each side, so the widget never shrinks: a 900 by 3000 page
    // in a 1000 by 800 widget needs 1000 by 3000.
    QSize needed = (QSizeF(m_renderer->pageRect(page).size()) * zoom).toSize().expandedTo(widget);
    if (m_renderer->displayMode() == VerticalScreenDisplay)
        needed.setWidth(widget.width());
    if (needed != widget)
        m_renderer->resize(needed);
}

void ScorePages::paintPage(int page, QPaintDevice* device)
{
    fitWidget(page);
    QPainter painter(device);
    m_renderer->paintPage(page, painter);
}

bool ScorePages::paintPageInStrips(int page, int stripRows, const StripSink& sink)
{
    fitWidget(page);
    const QSize size = pageSize(page);
    if (size.isEmpty())
        return true;
    // At least one row, or the loop below would not advance. With 300 rows, a page of 1000 gives
    // strips at 0, 300, 600 and 900, the last of 100 rows.
    stripRows = std::max(1, std::min(stripRows, size.height()));
    QImage strip(size.width(), stripRows, QImage::Format_RGB32);
    for (int top = 0; top < size.height(); top += stripRows) {
        const int rows = std::min(stripRows, size.height() - top);
        if (rows < strip.height())
            strip = QImage(size.width(), rows, QImage::Format_RGB32);
        // The image is reused and still holds the strip before.
        strip.fill(Qt::white);
        {
            // A whole number of device pixels up: every pixel is painted as on the whole page.
            QPainter painter(&strip);
            painter.translate(0, -top);
            m_renderer->paintPage(page, painter);
        }
        // The painter has ended with its block, so the strip is complete here. A sink that wants
        // to keep it must copy the QImage, not the reference; the next fill() then detaches from
        // that copy.
        if (!sink(strip, top))
            return false;
    }
    return true;
}

bool ScorePages::print(QPrinter* printer)
{
    return m_renderer->print(printer);
}
