#pragma once

#include "kv/score.h"
#include "kv/scoreview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/kvrendererstylesheet.h"

#include <memory>

// A score whose first track a renderer shows (a 1000 x 800 widget), for the band tests to build
// systems over. `space` > 0 sets the space size first.
struct BandTestScore
{
    explicit BandTestScore(std::unique_ptr<kv::Score> built, int space = 0)
        : score(std::move(built))
    {
        if (space > 0)
            stylesheet.setIntValue("Global/spaceSizePixel", space);
        view = std::make_unique<kv::ScoreView>();
        view->_setParentScore(score.get());
        view->insertAccordingToTrackIndex(0, 2);
        renderer = std::make_unique<KVRenderer>(nullptr, &stylesheet);
        renderer->resize(1000, 800);
        impl = renderer->impl();
        renderer->setScoreView(view.get());
    }
    ~BandTestScore() { renderer.reset(); }

    std::unique_ptr<KVScoreSystem> system(int first, int last, bool live = false) const
    {
        return std::make_unique<KVScoreSystem>(impl, view.get(), impl->staffEntries(), live, first,
                                               last, -1, -1);
    }

    KVRendererStylesheet stylesheet;
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<kv::ScoreView> view;
    std::unique_ptr<KVRenderer> renderer;
    KVRendererImpl* impl = nullptr;
};
