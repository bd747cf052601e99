// Pages are laid out in scene units: the zoom changes how large they are drawn, never where
// pages break or where systems fall.

#include "document/standardscoreviews.h"
#include "kv/score.h"
#include "kv/scoreviewcollection.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "scorefile.h"
#include "support/rendererprobe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Layout
{
    int pages = 0;
    std::vector<QRect> systems;
};

// The score laid out in page mode at the zoom, in a small window: the page layout must not
// depend on how much of a page the window shows either.
Layout layoutAt(kv::Score& score, KVRendererStylesheet* style, float zoom)
{
    StandardScoreViews::create(score);
    score.views().setActiveView(0);
    Layout layout;
    {
        KVRenderer renderer(nullptr, style);
        renderer.setUpdatesBlocked(true);
        renderer.resize(640, 480);
        renderer.setZoom(zoom);
        renderer.show();
        renderer.setUpdatesBlocked(false);
        renderer.setDisplayMode(PageDisplay);
        renderer.setScoreView(score.views().view(0));
        KVRendererImpl* impl = RendererProbe::core(renderer);
        impl->ensureLayout();
        layout.pages = impl->pageCount();
        for (int s = 0; s < int(impl->systems().size()); ++s)
            layout.systems.push_back(impl->systemRectInPage(s));
        renderer.setScoreView(nullptr);
    }
    StandardScoreViews::deleteAll(score);
    return layout;
}

TEST(ZoomLayout, PagesAndSystemsAreTheSameAtEveryZoom)
{
    const QString dir = qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/";
    for (const char* name : {"ember-road.kvx", "harbour-lights.kvx"}) {
        QString error;
        const std::unique_ptr<kv::Score> score = readScoreFile(dir + name, &error);
        ASSERT_TRUE(score) << name << ": " << error.toStdString();
        KVRendererStylesheet style;
        const Layout reference = layoutAt(*score, &style, 1.0f);
        for (const float zoom : {0.01f, 16.0f}) {
            SCOPED_TRACE(testing::Message() << name << " zoom " << zoom);
            const Layout zoomed = layoutAt(*score, &style, zoom);
            EXPECT_EQ(zoomed.pages, reference.pages);
            // Where each system stands on its page.
            EXPECT_EQ(zoomed.systems, reference.systems);
        }
    }
}

} // namespace
