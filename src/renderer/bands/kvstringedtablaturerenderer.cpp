/*
 * Gives a tablature staff its geometry: the number of lines, the room taken by lines, clef, time
 * signature and fret numbers, and the mapping between strings, lines and y. The line count comes
 * from the bar's track and feeds the clef line, the lower extent and lineOfNote(). Lines count
 * from 0 at the top, lineSpacing() apart, with y growing downwards.
 */
#include "renderer/bands/kvstringedtablaturerenderer.h"

#include "kv/bar.h"
#include "kv/note.h"
#include "kv/track.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/glyphid.h"
#include "renderer/kvrendererimpl.h"

#include <algorithm>

KVStringedTablatureRenderer::KVStringedTablatureRenderer(KVScoreSystem* system)
    : KVStaffRenderer(system, 1.5f)
{
    if (const KVRendererImpl* impl = renderer())
        applyStylesheet(impl->stylesheet());
}

KVStringedTablatureRenderer::~KVStringedTablatureRenderer() = default;

int KVStringedTablatureRenderer::staffKind() const
{
    return 4;
}

bool KVStringedTablatureRenderer::drawsBends() const
{
    return true;
}

void KVStringedTablatureRenderer::staffExtent(const kv::Bar* bar, int* top, int* bottom)
{
    linesExtent(bar, top, bottom);
}

// Only widens the range passed in, so the caller must set both values first. Six lines at a
// spacing of 12 reach down to 60.
void KVStringedTablatureRenderer::linesExtent(const kv::Bar* bar, int* top, int* bottom)
{
    *top = std::min(*top, 0);
    *bottom = std::max(*bottom, (lineCount(bar) - 1) * lineSpacing());
}

int KVStringedTablatureRenderer::lineCount(const kv::Bar* bar) const
{
    const kv::Track* track = bar ? bar->parentTrack() : nullptr;
    return track && track->stringCount() > 0 ? track->stringCount() : 6;
}

int KVStringedTablatureRenderer::clefGlyph(const kv::Bar*) const
{
    return Glyph::tabClef;
}

int KVStringedTablatureRenderer::clefLine(const kv::Bar* bar) const
{
    return lineCount(bar) - 1;
}

void KVStringedTablatureRenderer::clefWidth(const kv::Bar*, int*, int* right)
{
    *right = std::max(*right, 7 * lineSpacing() / 2);
}

void KVStringedTablatureRenderer::timeSignatureWidth(const kv::Bar*, int*, int* right)
{
    *right = std::max(*right, 2 * lineSpacing());
}

int KVStringedTablatureRenderer::lineOfNote(const kv::Note* note)
{
    const kv::Bar* bar = note ? note->bar() : nullptr;
    if (!bar)
        return 0;
    // String 0 is the bottom line: with six strings it gives 5, and string 5 gives 0.
    return lineCount(bar) - 1 - note->string();
}

void KVStringedTablatureRenderer::headExtent(int, int, int, int* left, int* right)
{
    const double width = numberRect(Fret, 99).width();
    *left = int(-width / 2.0);
    *right = int(width / 2.0);
}

int KVStringedTablatureRenderer::lineAtY(int y)
{
    const int ls = lineSpacing();
    return ls > 0 ? (y + ls / 4) / ls : 0;
}

int KVStringedTablatureRenderer::yOfLine(int line)
{
    return line * lineSpacing();
}
