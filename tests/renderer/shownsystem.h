#pragma once

#include "kv/score.h"
#include "kv/scoreview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "support/rendererprobe.h"

#include <functional>
#include <memory>
#include <vector>

// A score shown by a renderer; systems under test are built over its staff list.
struct ShownSystem
{
    // types: the view-type bits of track t's view group, for the first types.size() tracks.
    ShownSystem(std::unique_ptr<kv::Score> built, const std::vector<int>& types,
                const std::function<void(KVRendererStylesheet&)>& style = {})
        : score(std::move(built))
    {
        if (style)
            style(stylesheet);
        view = std::make_unique<kv::ScoreView>();
        view->_setParentScore(score.get());
        for (size_t t = 0; t < types.size(); ++t)
            view->insertAccordingToTrackIndex(int(t), types[t]);
        renderer = std::make_unique<KVRenderer>(nullptr, &stylesheet);
        renderer->resize(1000, 800);
        renderer->show();
        impl = RendererProbe::core(*renderer);
        renderer->setScoreView(view.get());
    }
    ~ShownSystem() { renderer.reset(); }

    // A measuring-free system over bars first..last and every staff entry.
    std::unique_ptr<KVScoreSystem> system(int first, int last, bool live = false) const
    {
        auto system = std::make_unique<KVScoreSystem>(impl, view.get(), impl->staffEntries(), live,
                                                      first, last, -1, -1);
        system->compute();
        return system;
    }

    KVRendererStylesheet stylesheet;
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<kv::ScoreView> view;
    std::unique_ptr<KVRenderer> renderer;
    KVRendererImpl* impl = nullptr;
};
