#include "renderer/bands/kvchordbandrenderer.h"

#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrendererimpl.h"

int KVChordBandRenderer::diagramWidth() const
{
    const double millimetres = double(space()) * double(system()->style().inScoreChordSize) / 6.0;
    return renderer()->millimetersToPixels(millimetres, 0.0).width();
}

int KVChordBandRenderer::laneExtent()
{
    return diagramWidth();
}

int KVChordBandRenderer::laneHeight()
{
    return int(double(diagramWidth()) + double(space()) * 0.5);
}
