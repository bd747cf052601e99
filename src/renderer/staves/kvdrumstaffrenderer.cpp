#include "renderer/staves/kvdrumstaffrenderer.h"

#include "kv/bar.h"
#include "kv/instrument.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>

namespace {

// Line of a percussion key on a five-line drum staff: bass drums low, snares in the middle,
// toms between, cymbals and hi-hats above.
int drumLine(int key)
{
    if (key <= 36)
        return 7;
    if (key >= 37 && key <= 40)
        return 3;
    if (key == 41 || key == 43)
        return 5;
    if (key == 45 || key == 47)
        return 2;
    if (key == 48 || key == 50)
        return 1;
    if (key == 42 || key == 44 || key == 46)
        return -1;
    return -2;
}

} // namespace

KVDrumStaffRenderer::KVDrumStaffRenderer(SystemContext* system) : KVStandardNotationRenderer(system)
{
}

KVDrumStaffRenderer::~KVDrumStaffRenderer() = default;

StaffKind KVDrumStaffRenderer::staffKind() const
{
    return DrumStaff;
}

// A drum staff reaches to its bottom line, with no room below for notation's low notes.
VerticalExtent KVDrumStaffRenderer::staffExtent(const kv::Bar*)
{
    return VerticalExtent::reaching(0, 4 * lineSpacing());
}

int KVDrumStaffRenderer::lineCount(const kv::Bar* bar) const
{
    const kv::Track* track = bar ? bar->parentTrack() : nullptr;
    const kv::Instrument* instrument = track ? track->instrument() : nullptr;
    return std::min(instrument ? instrument->lineCount() : 5, bar ? bar->lineCount() : 5);
}

int KVDrumStaffRenderer::lineOfNote(const kv::Note* note)
{
    if (!note)
        return 0;
    const kv::Bar* bar = note->bar();
    if (note->unpitchedLine() != kv::Note::NoLine || (bar && bar->type() & 0x800))
        return note->displayedStaffLine();
    return drumLine(note->pitch());
}

int KVDrumStaffRenderer::currentLineCount() const
{
    const SystemContext* system = m_system;
    const kv::ScoreView* view = system ? system->scoreView() : nullptr;
    const kv::Score* score = view ? view->parentScore() : nullptr;
    const kv::Track* track = score && system ? score->track(system->currentTrack()) : nullptr;
    // A staff keeps the line count of the system's first bar.
    return track ? lineCount(track->bar(system->firstBar(), 0)) : 5;
}

int KVDrumStaffRenderer::lineZeroOffset()
{
    const int lines = currentLineCount();
    if (lines >= 5)
        return 0;
    const int ls = lineSpacing();
    return 2 * ls - (ls * (lines - 1)) / 2;
}

int KVDrumStaffRenderer::lineAtY(int y)
{
    const int lines = currentLineCount();
    if (lines >= 5)
        return KVStandardNotationRenderer::lineAtY(y);
    const int ls = lineSpacing();
    if (ls <= 0)
        return 0;
    return int(double(ls / 8 + y - (5 - lines) * ls / 2) / (ls / 2.0));
}
