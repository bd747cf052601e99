/*
 * Stacks a bar's navigation signs in two independent columns, one at the bar's left after the
 * signatures, one flush with its right end. The lane height comes from the fullest column among
 * the system's bars, counted with the two tables of tests, while drawing walks its own list of
 * marks. The counting tables and the drawing code must therefore name the same marks, or a column
 * outgrows its lane.
 */
#include "renderer/bands/kvdirectionbandrenderer.h"

#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>

namespace {

// These four tests match the four signs that renderBarElement stacks on the left.
bool (kv::MasterTrack::*const leftMarks[])(int) const = {
    &kv::MasterTrack::barHasCoda,
    &kv::MasterTrack::barHasDoubleCoda,
    &kv::MasterTrack::barHasSegno,
    &kv::MasterTrack::barHasSegnoSegno,
};

// The same tests as in the jumps table below; a mark added to one belongs in the other too.
bool (kv::MasterTrack::*const rightMarks[])(int) const = {
    &kv::MasterTrack::barHasFine,
    &kv::MasterTrack::barHasDaCapo,
    &kv::MasterTrack::barHasDaCapoAlCoda,
    &kv::MasterTrack::barHasDaCapoAlDoubleCoda,
    &kv::MasterTrack::barHasDaCapoAlFine,
    &kv::MasterTrack::barHasDaSegno,
    &kv::MasterTrack::barHasDaSegnoSegno,
    &kv::MasterTrack::barHasDaSegnoAlCoda,
    &kv::MasterTrack::barHasDaSegnoAlDoubleCoda,
    &kv::MasterTrack::barHasDaSegnoSegnoAlCoda,
    &kv::MasterTrack::barHasDaSegnoSegnoAlDoubleCoda,
    &kv::MasterTrack::barHasDaSegnoAlFine,
    &kv::MasterTrack::barHasDaSegnoSegnoAlFine,
    &kv::MasterTrack::barHasDaCoda,
    &kv::MasterTrack::barHasDaDoubleCoda,
};

// N is deduced from the table, so a table can grow without a change here.
template <size_t N>
int countMarks(const kv::MasterTrack& track, int bar,
               bool (kv::MasterTrack::*const (&tests)[N])(int) const)
{
    int count = 0;
    for (auto test : tests)
        count += (track.*test)(bar) ? 1 : 0;
    return count;
}

} // namespace

int KVDirectionBandRenderer::stackSize() const
{
    const kv::ScoreView* view = system()->scoreView();
    const kv::Score* score = view ? view->parentScore() : nullptr;
    const kv::MasterTrack* track = score ? score->masterTrack() : nullptr;
    // Without a score the lane keeps the height of one plain row.
    if (!track)
        return 0;
    // The columns stand side by side, so the larger count decides: one sign on the left and two on
    // the right make 2, not 3.
    int most = 0;
    for (int bar = system()->firstBar(); bar <= system()->lastBar(); ++bar) {
        most = std::max(
            {most, countMarks(*track, bar, leftMarks), countMarks(*track, bar, rightMarks)});
    }
    return most;
}

int KVDirectionBandRenderer::laneHeight()
{
    // One row of three spaces, plus one more for each stacked mark: with a space of 8 and two
    // marks that is 24 * 3 = 72.
    return 3 * space() * (1 + stackSize());
}

namespace {

// One mark of the right column: its test, glyph and when its target is missing.
struct JumpMark
{
    bool (kv::MasterTrack::*test)(int) const;
    int glyph;
    bool (*missingTarget)(const kv::MasterTrack&);
};

bool never(const kv::MasterTrack&)
{
    return false;
}
bool noCoda(const kv::MasterTrack& t)
{
    // A negative bar index means that no bar of the score has the sign.
    return t.getBarIndexThatHasCoda() < 0;
}
bool noCodaNorDaCoda(const kv::MasterTrack& t)
{
    // Either a coda or a da coda somewhere in the score is enough for the target to count as
    // present.
    return t.getBarIndexThatHasCoda() < 0 && t.getBarIndexThatHasDaCoda() < 0;
}
bool noDoubleCoda(const kv::MasterTrack& t)
{
    return t.getBarIndexThatHasDoubleCoda() < 0;
}
bool noDoubleCodaNorDaDoubleCoda(const kv::MasterTrack& t)
{
    return t.getBarIndexThatHasDoubleCoda() < 0 && t.getBarIndexThatHasDaDoubleCoda() < 0;
}
bool noFine(const kv::MasterTrack& t)
{
    return t.getBarIndexThatHasFine() < 0;
}
bool noSegno(const kv::MasterTrack& t)
{
    return t.getBarIndexThatHasSegno() < 0;
}
bool noSegnoSegno(const kv::MasterTrack& t)
{
    return t.getBarIndexThatHasSegnoSegno() < 0;
}

// The order is the stacking order from the bottom up: a bar with both Fine and Da Capo shows Fine
// lowest.
const JumpMark jumps[] = {
    {&kv::MasterTrack::barHasFine, Glyph::Fine, never},
    {&kv::MasterTrack::barHasDaCapo, Glyph::DaCapo, never},
    {&kv::MasterTrack::barHasDaCapoAlCoda, Glyph::DCalCoda, noCodaNorDaCoda},
    {&kv::MasterTrack::barHasDaCapoAlDoubleCoda, Glyph::DCalDoubleCoda,
     noDoubleCodaNorDaDoubleCoda},
    {&kv::MasterTrack::barHasDaCapoAlFine, Glyph::DCalFine, noFine},
    {&kv::MasterTrack::barHasDaSegno, Glyph::DaSegno, noSegno},
    {&kv::MasterTrack::barHasDaSegnoSegno, Glyph::DaSegnoSegno, noSegnoSegno},
    {&kv::MasterTrack::barHasDaSegnoAlCoda, Glyph::DSalCoda, noSegno},
    {&kv::MasterTrack::barHasDaSegnoAlDoubleCoda, Glyph::DSalDoubleCoda, noSegno},
    {&kv::MasterTrack::barHasDaSegnoSegnoAlCoda, Glyph::DSSalCoda, noSegnoSegno},
    {&kv::MasterTrack::barHasDaSegnoSegnoAlDoubleCoda, Glyph::DSSalDoubleCoda, noSegnoSegno},
    {&kv::MasterTrack::barHasDaSegnoAlFine, Glyph::DSalFine, noSegno},
    {&kv::MasterTrack::barHasDaSegnoSegnoAlFine, Glyph::DSSalFine, noSegnoSegno},
    {&kv::MasterTrack::barHasDaCoda, Glyph::DaCoda, noCoda},
    {&kv::MasterTrack::barHasDaDoubleCoda, Glyph::DaDoubleCoda, noDoubleCoda},
};

} // namespace

void KVDirectionBandRenderer::renderBarElement(KVPainter* painter, int x, int y, int width,
                                               int height, int bar, int, int)
{
    const kv::MasterTrack* track = masterTrack();
    if (!track)
        return;
    RenderContext* r = context();
    const SystemContext::Style& style = system()->style();
    const bool coda = track->barHasCoda(bar) || track->barHasDoubleCoda(bar);
    int split = 0;
    // The gap before a coda is left out in the system's first bar. It moves the whole left column,
    // so a segno in the same bar shifts with the coda.
    if (bar != system()->firstBar() && style.codaSplit && coda)
        split = r->millimetersToPixels(double(int(style.codaSplitWidth)), 0.0).width();
    const int left = x + system()->currentSignatureSpacing() + split;

    int column = 0;
    // The first glyph is centred in the height and later ones move up by the heights already
    // stacked. In a height of 72, glyphs 20 and 16 tall start at y + 26 and y + 8. A double sign
    // is one glyph drawn twice, the second an ink width further right.
    const auto stackLeft = [&](int glyph, bool twice) {
        const QRectF ink = r->glyphInkRect(1.0f, unsigned(glyph));
        const int gh = int(ink.height());
        const int gy = y + column + (height - gh) / 2;
        painter->drawGlyphAt(r, 1.0f, glyph, left, gy, false);
        if (twice)
            painter->drawGlyphAt(r, 1.0f, glyph, left + int(ink.width()), gy, false);
        column -= gh;
    };
    if (track->barHasCoda(bar))
        stackLeft(Glyph::Coda, false);
    if (track->barHasDoubleCoda(bar))
        stackLeft(Glyph::Coda, true);
    if (track->barHasSegno(bar))
        stackLeft(Glyph::Segno, false);
    if (track->barHasSegnoSegno(bar))
        stackLeft(Glyph::Segno, true);

    // The right column starts again from the centre, whatever the left one holds.
    column = 0;
    for (const JumpMark& mark : jumps) {
        if (!(track->*mark.test)(bar))
            continue;
        const QRectF ink = r->glyphInkRect(1.0f, unsigned(mark.glyph));
        const int gh = int(ink.height());
        // Subtracting the ink width sets the mark flush with the bar's end. The last argument is
        // true when the jump's target is missing from the score.
        painter->drawGlyphAt(r, 1.0f, mark.glyph, x + width - int(ink.width()),
                             y + column + (height - gh) / 2, mark.missingTarget(*track));
        column -= gh;
    }
}
