/*
 * Owns the beats of one voice in a bar and works out where each one sounds and is drawn. Edits
 * keep each beat's index equal to its position, drop the cached layout and notify the score. The
 * offset queries call layout() first, which rebuilds the cache only when it is stale. Sounding
 * offsets place grace beats on their principal beat, while drawing offsets give them distinct
 * places just before it.
 */
#include "kv/voice.h"

#include "cachelock.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/track.h"

#include <algorithm>

namespace kv {

namespace {

// Step between grace drawing offsets: a denominator with the prime 1021 matches no rhythm.
const utils::rational GraceStep(1, 1021);

} // namespace

Voice::Voice(Bar* bar, int index) : m_bar(bar), m_index(index) {}

Voice::~Voice() = default;

Score* Voice::score() const
{
    return m_bar ? m_bar->score() : nullptr;
}

Beat* Voice::beat(int index) const
{
    return index >= 0 && index < beatCount() ? m_beats[index].get() : nullptr;
}

std::vector<Beat*> Voice::beats() const
{
    std::vector<Beat*> list;
    list.reserve(m_beats.size());
    for (const auto& b : m_beats)
        list.push_back(b.get());
    return list;
}

// A voice with no beats also returns true.
bool Voice::isEmptyOrFullOfRests() const
{
    for (const auto& b : m_beats) {
        if (!b->isRest())
            return false;
    }
    return true;
}

utils::rational Voice::totalLength() const
{
    layout();
    return m_total;
}

// The voice owns the new beat; the returned pointer stays valid while other beats come and go, as
// the vector moves only the owning pointers.
Beat* Voice::insertBeat(int index, const RhythmValue& rhythm)
{
    if (index < 0 || index > beatCount())
        return nullptr;
    auto beat = std::make_unique<Beat>(this, rhythm);
    Beat* b = beat.get();
    m_beats.insert(m_beats.begin() + index, std::move(beat));
    for (int i = index; i < beatCount(); ++i)
        m_beats[i]->setIndex(i);
    // The cache is dropped before the announcement, so a listener asking for offsets gets a layout
    // that includes the new beat.
    invalidate();
    announceModified();
    return b;
}

Beat* Voice::appendBeat(const RhythmValue& rhythm)
{
    return insertBeat(beatCount(), rhythm);
}

bool Voice::removeBeat(int index)
{
    if (index < 0 || index >= beatCount())
        return false;
    // Announced while the beat still exists; ScoreChanged follows the removal.
    announceModified(false);
    m_beats.erase(m_beats.begin() + index);
    for (int i = index; i < beatCount(); ++i)
        m_beats[i]->setIndex(i);
    invalidate();
    if (Score* s = score())
        s->notify(evt::ScoreChanged{});
    return true;
}

void Voice::clear()
{
    if (m_beats.empty())
        return;
    announceModified(false);
    m_beats.clear();
    invalidate();
    if (Score* s = score())
        s->notify(evt::ScoreChanged{});
}

utils::rational Voice::soundingOffsetOf(int beatIndex) const
{
    layout();
    return beatIndex >= 0 && beatIndex < beatCount() ? m_sounding[beatIndex] : utils::rational();
}

utils::rational Voice::drawingOffsetOf(int beatIndex) const
{
    layout();
    return beatIndex >= 0 && beatIndex < beatCount() ? m_drawing[beatIndex] : utils::rational();
}

// Finds a beat by exact offset, or returns -1. The binary search relies on drawing offsets rising
// along the voice, which layout() ensures for grace beats by shrinking their step.
int Voice::indexAtDrawingOffset(const utils::rational& offset) const
{
    layout();
    const auto it = std::lower_bound(m_drawing.begin(), m_drawing.end(), offset);
    return it != m_drawing.end() && *it == offset ? int(it - m_drawing.begin()) : -1;
}

void Voice::invalidate()
{
    m_layoutValid.store(false, std::memory_order_release);
    // The played length of a pick-up bar or of a free-time bar follows its content.
    if (m_bar &&
        (m_bar->index() == 0 || (m_bar->masterBar() && m_bar->masterBar()->hasFreeTime()))) {
        if (MasterTrack* mt = m_bar->masterTrack())
            mt->invalidateOffsets();
    }
}

// Uses double-checked locking: the first test avoids the lock when the cache is current, and the
// second catches a thread that rebuilt it while this one waited. The flag is stored last with
// release order, so a reader that sees it set also sees the finished vectors and total.
void Voice::layout() const
{
    if (m_layoutValid.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(cacheLock());
    if (m_layoutValid.load(std::memory_order_relaxed))
        return;
    const std::size_t n = m_beats.size();
    m_sounding.assign(n, utils::rational());
    m_drawing.assign(n, utils::rational());
    utils::rational offset;
    bool havePrevious = false;
    utils::rational previous;
    std::size_t i = 0;
    while (i < n) {
        if (!m_beats[i]->isGraced()) {
            m_sounding[i] = offset;
            m_drawing[i] = offset;
            previous = offset;
            havePrevious = true;
            offset += m_beats[i]->length();
            ++i;
            continue;
        }
        // A run of grace beats before the principal beat at 'offset'.
        std::size_t end = i;
        while (end < n && m_beats[end]->isGraced())
            ++end;
        const int k = int(end - i);
        utils::rational step = GraceStep;
        if (havePrevious) {
            // Grace beats must stay after the previous principal beat. With a gap of 1/512 and two
            // graces, 2/1021 is too wide, so the step is halved once to 1/2042. The limit of 24
            // ends the loop when the gap is zero.
            const utils::rational gap = offset - previous;
            for (int halvings = 0; step * k >= gap && halvings < 24; ++halvings)
                step = step / 2;
        }
        for (std::size_t g = i; g < end; ++g) {
            m_sounding[g] = offset;
            // For two graces before a beat at 1/4, the drawing offsets are 1/4 - 2/1021 and 1/4 -
            // 1/1021, and both sound at 1/4. At the start of a voice they are negative. The
            // running offset does not move, so graces add nothing to the total length.
            m_drawing[g] = offset - step * int(end - g);
        }
        i = end;
    }
    m_total = offset;
    m_layoutValid.store(true, std::memory_order_release);
}

void Voice::announceModified(bool withScoreChanged) const
{
    Score* s = score();
    if (!s)
        return;
    s->notify(evt::ModifyBarRange{m_bar->index(), m_bar->index(), m_bar->parentTrack()->index()});
    if (withScoreChanged)
        s->notify(evt::ScoreChanged{});
}

} // namespace kv
