/*
 * Sets up a renderer for tests in dependency order, score, then view, then renderer, and leaves
 * handing the view to the renderer to the caller.
 */
#pragma once

#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"

#include <memory>

// A full-score view of two tracks over a score whose bars hold notes where `music` says.
struct Shown
{
    explicit Shown(int bars, bool music = true, int firstEmpty = -1, int lastEmpty = -1)
    {
        testsupport::ScoreBuilder builder;
        builder.bars(bars).track("e-gtr6", "Lead");
        for (int bar = 0; music && bar < bars; ++bar) {
            // Bars firstEmpty to lastEmpty, both included, get no notes: 2 and 4 leave out bars 2,
            // 3 and 4. The defaults of -1 leave out none, as bar > -1 holds from bar 0 on.
            if (bar < firstEmpty || bar > lastEmpty)
                builder.at(bar).beats("4@1:3 4@2:5 4@3:0 4@4:2");
        }
        builder.track("e-bass4", "Bass");
        score = builder.build();
        view = std::make_unique<kv::ScoreView>();
        view->_setParentScore(score.get());
        view->insertAccordingToTrackIndex(0, 2);
        view->insertAccordingToTrackIndex(1, 2);
        renderer = std::make_unique<KVRenderer>(nullptr, &stylesheet);
        renderer->resize(1000, 800);
        renderer->show();
        impl = RendererProbe::core(*renderer);
    }
    // The renderer was given the stylesheet's address, so it is destroyed while the stylesheet
    // still exists.
    ~Shown() { renderer.reset(); }

    kv::ScoreModel& model() { return *score->modelPrivate(); }
    kv::Bar* bar(int track, int index) { return model().track(track)->bar(index, 0); }

    KVRendererStylesheet stylesheet;
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<kv::ScoreView> view;
    std::unique_ptr<KVRenderer> renderer;
    KVRendererImpl* impl = nullptr;
};
