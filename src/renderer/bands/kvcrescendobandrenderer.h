#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Crescendo and decrescendo hairpins over consecutive beats. A hairpin shares its row with the
// dynamics: it points at the middle of their letters and stops short of a dynamic at its start
// and at the beat after its end, so that "p < f" reads on one line.
class KVCrescendoBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    // The hairpin with the room above it that brings its middle to the letters' middle.
    int laneHeight() override { return hairpinTop() + int(float(space()) * 1.6f); }
    int elementInkTop(int data) override;
    int elementInkBottom(int data) override;
    void beginBand(KVPainter* painter) override;
    void endBand(KVPainter* painter) override;
    void nextElement(KVPainter*) override { ++m_run.count; }
    void renderBeatElement(BandElement element) override;

private:
    void drawRun(KVPainter* painter);
    // How far under the top of the row the hairpin's opening begins.
    int hairpinTop();
    // The ink span of the dynamic at a place of the staff's group, relative to the place's x;
    // false when no dynamic stands there.
    bool dynamicAt(int staff, int group, int bar, const utils::rational& offset, double* left,
                   double* right);

    BandRun m_run;
    BandElement m_first;
    BandElement m_last;
    // 0 none, 1 crescendo, 2 decrescendo, 3 crescendo then decrescendo.
    int m_type = 0;
};
