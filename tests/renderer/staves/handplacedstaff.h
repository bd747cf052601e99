#pragma once

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/shownsystem.h"
#include "renderer/staves/kvstandardnotationrenderer.h"

#include <QPainter>
#include <QRectF>

#include <memory>

// A standard-notation renderer (Base: a pitched or stringed staff renderer) over the first
// staff of a system, whose notation records the test fills in by hand, the way note preparation
// and placement leave them.
template <typename Base>
struct HandPlacedStaff : Base
{
    explicit HandPlacedStaff(KVScoreSystem* system) : Base(system) { system->setCurrentStaff(0); }

    // The beat's record: stem at x (system coordinates), up (-1) or down (+1), starting at
    // stemY with stemLength; one head per note, ls wide, left of an up stem and right of a
    // down stem.
    NotationBeatLayout& place(kv::Beat* beat, float x, int direction, float stemY = 40.0f,
                              int stemLength = 30)
    {
        const int ls = this->lineSpacing();
        NotationBeatLayout& r =
            this->layoutFor(beat->bar(), beat->parentVoice()->index(), beat->drawingOffset());
        r.noteValue = 4;
        r.stemX = x;
        r.stemDirection = direction;
        r.stemY = stemY;
        r.stemLength = stemLength;
        r.left = direction < 0 ? -ls : 0;
        r.right = direction < 0 ? 0 : ls;
        for (kv::Note* n : beat->notes()) {
            const int line = n->displayedStaffLine();
            r.lines.insert(line);
            r.frontNotes.insert(line, n);
            const double hx = direction < 0 ? x - ls : x;
            r.frontHeadRects.insert(line, QRectF(hx, line * ls / 2 - ls / 2, ls, ls));
        }
        return r;
    }
};

// A one-track score shown in notation with a staff space of 12 pixels, and a system over bars
// first to last.
struct NotationSystem
{
    NotationSystem(std::unique_ptr<kv::Score> score, int first, int last)
        : shown(std::move(score), {1},
                [](KVRendererStylesheet& s) { s.setIntValue("Global/spaceSizePixel", 12); }),
          system(shown.system(first, last))
    {
    }
    kv::Beat* beat(int bar, int index) const
    {
        return shown.score->track(0)->bar(bar)->voice(0)->beat(index);
    }
    kv::Track* track() const { return shown.score->track(0); }

    ShownSystem shown;
    std::unique_ptr<KVScoreSystem> system;
};

// A KVPainter at zoom 1.0 over a recording device.
struct PaintRecorder
{
    PaintRecorder() : qpainter(&device), painter(&qpainter, 1.0f, 96, true, false) {}
    RecordingPaintDevice device{QSize(600, 400)};
    QPainter qpainter;
    KVPainter painter;
};
