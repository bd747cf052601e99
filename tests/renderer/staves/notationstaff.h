#pragma once

#include "kv/bar.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/staves/kvstandardnotationrenderer.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

// One bar of one track shown in notation, with the standard-notation renderer of its kind
// (drum for percussion, else pitched) and its records filled by hand. The bar holds the
// beats of `rhythm` (the score builder's notation, voices separated by '|'): tests write the fields
// that note preparation would, then run placement and drawing on them.
struct NotationStaff
{
    explicit NotationStaff(int space = 8, const std::string& instrument = "piano",
                           const std::function<void(KVRendererStylesheet&)>& style = {},
                           const std::string& rhythm = {})
    {
        stylesheet.setIntValue("Global/spaceSizePixel", space);
        if (style)
            style(stylesheet);
        testsupport::ScoreBuilder builder;
        builder.bars(1).track(instrument);
        // Voices of the rhythm are separated by '|'.
        size_t start = 0;
        for (int voice = 0; start <= rhythm.size() && !rhythm.empty(); ++voice) {
            const size_t end = std::min(rhythm.find('|', start), rhythm.size());
            builder.at(0, voice).beats(rhythm.substr(start, end - start));
            start = end + 1;
        }
        score = builder.build();
        view = std::make_unique<kv::ScoreView>();
        view->_setParentScore(score.get());
        view->insertAccordingToTrackIndex(0, 1);
        renderer = std::make_unique<KVRenderer>(nullptr, &stylesheet);
        renderer->setScoreView(view.get());
        impl = RendererProbe::core(*renderer);
        system = std::make_unique<KVScoreSystem>(impl, view.get(), impl->staffEntries(), false, 0,
                                                 0, -1, -1);
        system->compute();
        system->setCurrentStaff(0);
        bar = score->track(0)->bar(0);
        const int kind = score->track(0)->isNonPitched() ? 1 : 2;
        for (KVStaffRenderer* r : system->staffRenderers()) {
            if (r->staffKind() == kind)
                notation = dynamic_cast<KVStandardNotationRenderer*>(r);
        }
        notation->removeBarEntry(bar);
        ls = notation->lineSpacing();
    }
    ~NotationStaff()
    {
        system.reset();
        renderer.reset();
    }

    // A chord of a voice at an offset (whole quarters): its lines, note value and stem side,
    // with the displaced-heads flag that note preparation would set.
    NotationBeatLayout& chord(int voice, int offset, std::initializer_list<int> lines,
                              int noteValue, bool down, unsigned flags = 0)
    {
        NotationBeatLayout* r = nullptr;
        for (int line : lines)
            r = &notation->noteLayout(bar, voice, utils::rational(offset), line);
        r->voice = voice;
        r->noteValue = noteValue;
        r->flags |= flags;
        r->set(StemDownFlag, down);
        r->stemDirection = down ? 1 : -1;
        r->set(DisplacedHeadsFlag, KVStandardNotationRenderer::hasDisplacedHeads(*r));
        return *r;
    }
    NotationBeatLayout& rest(int voice, int offset, int noteValue, unsigned flags = 0)
    {
        NotationBeatLayout& r = notation->restLayout(bar, voice, utils::rational(offset));
        r.voice = voice;
        r.noteValue = noteValue;
        r.flags |= flags;
        r.stemDirection = -1;
        return r;
    }
    // Places offsets 0, 1, ... at x = firstX + step x offset on a staff whose top is at y, then
    // computes the stems.
    void place(int count, int firstX = 100, int step = 40, int y = 50)
    {
        for (int i = 0; i < count; ++i)
            notation->placeBeat(bar, utils::rational(i), firstX + step * i, y);
        notation->endPlacement();
    }

    KVRendererStylesheet stylesheet;
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<kv::ScoreView> view;
    std::unique_ptr<KVRenderer> renderer;
    KVRendererImpl* impl = nullptr;
    std::unique_ptr<KVScoreSystem> system;
    kv::Bar* bar = nullptr;
    KVStandardNotationRenderer* notation = nullptr;
    int ls = 0;
};

// A recording device with a painter on it at zoom 1; glyph pixmaps are logged by id.
struct Recording
{
    explicit Recording(KVRendererImpl* impl, QSize size = QSize(800, 400)) : device(size)
    {
        device.nameGlyphPixmaps(impl);
        qpainter.begin(&device);
        painter = std::make_unique<KVPainter>(&qpainter, 1.0f, 96, true, false);
    }
    ~Recording()
    {
        painter.reset();
        qpainter.end();
    }
    std::vector<const RecordedCall*> of(RecordedCall::Kind kind) const
    {
        std::vector<const RecordedCall*> found;
        for (const RecordedCall& call : device.calls()) {
            if (call.kind == kind)
                found.push_back(&call);
        }
        return found;
    }

    RecordingPaintDevice device;
    QPainter qpainter;
    std::unique_ptr<KVPainter> painter;
};
