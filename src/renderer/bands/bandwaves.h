#pragma once

class KVPainter;
struct BandRun;

// The wavy line of trills and vibratos: waves of one period, the first starting one period
// before the run's start, joined by `joint` staff spaces; filled crescents or an outline
// zigzag.
namespace BandWaves {

struct Shape
{
    float period = 1.0f;
    float amplitude = 1.0f;
    float joint = 0.0f;
    bool filled = true;
};

// Draws the run's waves along y1 from x1 to x2, those that reach the painter's visible area
// (KVPainter::visibleSceneRect); nothing for a run that is not drawable or a period below one
// pixel.
void drawRun(KVPainter* painter, const BandRun& run, const Shape& shape, int space);

} // namespace BandWaves
