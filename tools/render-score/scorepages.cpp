#include "scorepages.h"

#include "document/standardscoreviews.h"
#include "filesystem/memorystream.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "kv/scoremodel.h"
#include "kv/scoreviewcollection.h"
#include "renderer/kvpainter.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"

#include <QFile>
#include <QPainter>

#include <exception>

std::unique_ptr<kv::Score> loadScoreFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    filesystem::MemoryStream stream(file.readAll(), false);
    kv::registerScoreImporters();
    auto score = std::make_unique<kv::Score>();
    try {
        score->setNotificationsBlocked(true);
        score->load(stream);
        score->setNotificationsBlocked(false);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return nullptr;
    }
    return score;
}

ScorePages::ScorePages(kv::Score& score, KVRendererStylesheet* stylesheet, DisplayMode mode,
                       float zoom)
    : m_score(score)
{
    StandardScoreViews::create(score);
    score.views().setActiveView(0);
    m_renderer = std::make_unique<KVRenderer>(nullptr, stylesheet);
    KVRenderer& renderer = *m_renderer;
    const kv::PageSetup& setup = score.modelPrivate()->pageSetup();
    const bool landscape = setup.orientation == 1;
    renderer.setUpdatesBlocked(true);
    renderer.setMiniBrowserEnabled(false);
    renderer.setPaperSize(landscape ? QSizeF(setup.paperHeight, setup.paperWidth)
                                    : QSizeF(setup.paperWidth, setup.paperHeight));
    renderer.setTopMargin(float(setup.marginTop));
    renderer.setLeftMargin(float(setup.marginLeft));
    renderer.setRightMargin(float(setup.marginRight));
    renderer.setBottomMargin(float(setup.marginBottom));
    const QSize paper = renderer.impl()->paperSizePixels();
    // The whole page is visible, so that its paper is painted.
    renderer.resize(int(paper.width() * zoom) + 80, int(paper.height() * zoom) + 80);
    renderer.setZoom(zoom);
    renderer.show();
    renderer.setUpdatesBlocked(false);
    renderer.setDisplayMode(mode);
    renderer.setScoreView(score.views().view(0));
}

ScorePages::~ScorePages()
{
    m_renderer->setScoreView(nullptr);
    m_renderer.reset();
    StandardScoreViews::deleteAll(m_score);
}

int ScorePages::pageCount() const
{
    return m_renderer->pageCount();
}

QImage ScorePages::paintPage(int page)
{
    KVRendererImpl* impl = m_renderer->impl();
    const float zoom = m_renderer->zoom();
    const QRect rect = impl->pageRect(page);
    QImage image(rect.size() * zoom, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    impl->moveViewport(rect.left(), rect.top(), false, true);
    KVPainter kvPainter(&painter, zoom, 96, true, false);
    impl->paintPageContent(&kvPainter, QRect(QPoint(0, 0), rect.size()));
    return image;
}

bool ScorePages::print(QPrinter* printer)
{
    return m_renderer->print(printer);
}
