/*
 * Lays out and paints one run of bars across a run of staff entries. Construction measures the
 * natural bar widths, stacks the staves, then places the bars; later size changes repeat only the
 * placing, through updatePositions(). Widths and gaps are multiples of m_space, and m_bars and
 * m_staves hold the results that the geometry queries and the drawing read. Beat positions are not
 * stored: offsetX() works them out from the score on request, so beats with equal offsets line up
 * on all staves. draw() and setDrawPosition() record m_origin, which barX() and offsetX() add and
 * the rectangle queries leave out.
 */
#include "renderer/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/kvpainter.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/kvrendererstylesheet.h"

#include <QFont>
#include <QLineF>

#include <algorithm>
#include <cstdlib>

namespace {

// Returns null when the view or its score is missing, so callers have a single pointer to test.
kv::Track* trackOf(const kv::ScoreView* view, int index)
{
    kv::Score* score = view ? view->parentScore() : nullptr;
    return score ? score->modelPrivate()->track(index) : nullptr;
}

kv::MasterBar* masterBarOf(const kv::ScoreView* view, int bar)
{
    kv::Score* score = view ? view->parentScore() : nullptr;
    return score ? score->modelPrivate()->masterTrack()->masterBar(bar) : nullptr;
}

// Most beats of one voice of a bar on one staff.
int beatCount(const kv::Bar* bar)
{
    int most = 0;
    if (!bar)
        return 0;
    for (int v = 0; v < bar->voiceCount(); ++v) {
        if (const kv::Voice* voice = bar->voice(v))
            most = std::max(most, voice->beatCount());
    }
    return most;
}

// Line of a percussion key on a five-line drum staff: bass drums low, snares in the middle,
// toms between, cymbals and hi-hats above.
int drumLine(int key)
{
    // Results count half spaces down from the top line, as in lineOfNote(): 0 is the top line, 8
    // the bottom line, 7 the lowest space and -1 the space just above the staff.
    if (key <= 36)
        return 7;
    if (key == 37 || key == 38 || key == 39 || key == 40)
        return 3;
    if (key == 41 || key == 43)
        return 5;
    if (key == 45 || key == 47)
        return 2;
    if (key == 48 || key == 50)
        return 1;
    if (key == 42 || key == 44 || key == 46)
        return -1;
    // Any key not matched above lands here, on the first ledger line above the staff.
    return -2;
}

} // namespace

// lastBar is raised to firstBar if it is smaller, so m_bars holds at least one bar. Negative staff
// bounds select the first and the last entry.
KVScoreSystem::KVScoreSystem(KVRendererImpl* renderer, kv::ScoreView* view,
                             const QVector<StaffViewEntry>& staffEntries, bool live, int firstBar,
                             int lastBar, int firstStaff, int lastStaff,
                             const QList<QVector<int>>* caches)
    : m_renderer(renderer), m_view(view), m_entries(staffEntries), m_live(live),
      m_firstBar(firstBar), m_lastBar(std::max(firstBar, lastBar)),
      m_firstStaff(firstStaff < 0 ? 0 : firstStaff),
      m_lastStaff(lastStaff < 0 ? int(staffEntries.size()) - 1 : lastStaff)
{
    if (m_renderer) {
        // Must precede measureBars() and layoutVertically(), which scale everything by m_space.
        // The floor of 1 keeps sizes from collapsing to zero; without a renderer the member's
        // default applies.
        m_space = std::max(1, m_renderer->spaceSize());
        if (const KVRendererStylesheet* style = m_renderer->stylesheet())
            m_sameSizeForAllBars = style->boolValue(QStringLiteral("System/sameSizeForAllBars"));
    }
    // The order matters: updatePositions() goes through size(), which needs the widths from
    // measureBars() and the natural height from layoutVertically().
    measureBars(caches);
    layoutVertically();
    updatePositions();
}

KVScoreSystem::~KVScoreSystem() = default;

// Fills the natural measures of each bar but not x and width, which updatePositions() sets.
// Changes of signature are found by comparing with the preceding bar of the score, even when that
// bar belongs to another system.
void KVScoreSystem::measureBars(const QList<QVector<int>>* caches)
{
    const int count = m_lastBar - m_firstBar + 1;
    m_bars.resize(count);
    for (int i = 0; i < count; ++i) {
        const int index = m_firstBar + i;
        Bar& bar = m_bars[i];
        const kv::MasterBar* master = masterBarOf(m_view, index);
        const kv::MasterBar* previous = index > 0 ? masterBarOf(m_view, index - 1) : nullptr;
        // The count is signed, so the absolute value gives flats and sharps the same room.
        const int accidentals = master ? std::abs(master->keySignature().getNbAccidentals()) : 0;
        const int keyWidth = accidentals > 0 ? (accidentals + 1) * m_space : 0;
        const bool keyChanged =
            master && previous && master->keySignature() != previous->keySignature();
        // The first bar of the score has no predecessor and counts as changed, so its full start
        // part includes the time signature.
        const bool timeChanged =
            !previous || (master && master->timeSignature() != previous->timeSignature());
        const int timeWidth = 3 * m_space;
        // With m_space 6, two sharps and a new time signature this is 24 + 18 + 18 = 60.
        bar.fullStart = 4 * m_space + keyWidth + (timeChanged ? timeWidth : 0);
        const int changeOnly =
            (keyChanged ? keyWidth : 0) + (timeChanged && previous ? timeWidth : 0);
        // Only the first bar of the system repeats the whole start part; later bars make room just
        // for what changes there.
        bar.startPart = i == 0 ? bar.fullStart : changeOnly;

        // Only content and beats come from the cache. Start parts are worked out afresh above,
        // because they depend on where the system begins. An entry with fewer than two values is
        // ignored and the bar is measured.
        if (caches && i < caches->size() && caches->at(i).size() >= 2) {
            bar.content = caches->at(i)[0];
            bar.beats = caches->at(i)[1];
        } else {
            int beats = 0;
            for (int s = m_firstStaff; s <= m_lastStaff && s < m_entries.size(); ++s) {
                const StaffViewEntry& entry = m_entries[s];
                if (const kv::Track* track = trackOf(m_view, entry.trackIndex))
                    beats = std::max(beats, beatCount(track->bar(index, entry.staffIndex)));
            }
            bar.beats = beats;
            // Four spaces a beat plus two, but at least eight: one beat gives 8 spaces, four beats
            // give 18, or 108 pixels with m_space 6.
            bar.content = std::max(8, 2 + 4 * beats) * m_space;
        }
        // Runs after the cache is read, so the renderer's current multi-rest state overrides saved
        // widths. A hidden bar keeps its slot in m_bars, which barAt() indexes by bar number, but
        // adds no width.
        if (m_renderer && m_renderer->isBarHiddenInMultiRest(index)) {
            bar.collapsed = true;
            bar.startPart = 0;
            bar.content = 0;
        } else if (m_renderer) {
            bar.multiRest = m_renderer->multiRestLength(index);
            // Keeps room for the thick bar and the number that drawStaff() puts here in place of
            // beats.
            if (bar.multiRest > 1)
                bar.content = std::max(bar.content, 12 * m_space);
        }
    }
}

// Rebuilds m_staves from the top down, one slot per entry in order, which is what staffSlot()
// relies on. It does not depend on bar widths.
void KVScoreSystem::layoutVertically()
{
    m_staves.clear();
    int y = 2 * m_space;
    int previousTrack = -1;
    for (int s = m_firstStaff; s <= m_lastStaff && s < m_entries.size(); ++s) {
        const StaffViewEntry& entry = m_entries[s];
        Staff staff;
        staff.entry = s;
        if (entry.trackViewType == 2) {
            const kv::Track* track = trackOf(m_view, entry.trackIndex);
            // Falls back to six lines when the track is missing or reports no strings.
            staff.lines = track && track->stringCount() > 0 ? track->stringCount() : 6;
            // Tablature lines are one and a half spaces apart to fit the fret numbers: six lines
            // with m_space 6 are 5 * 9 = 45 high.
            staff.height = (staff.lines - 1) * (m_space * 3 / 2);
        } else {
            staff.lines = 5;
            staff.height = 4 * m_space;
        }
        staff.above = 3 * m_space;
        staff.below = 3 * m_space;
        if (entry.trackViewType != 2) {
            // Room for notes above and below the staff lines.
            const auto [highest, lowest] = lineRange(s);
            // Lines are half spaces, so a highest note on line -4 with m_space 6 adds 4 * 6 / 2 =
            // 12 pixels above the staff.
            staff.above += std::max(0, -highest) * m_space / 2;
            staff.below += std::max(0, lowest - 8) * m_space / 2;
        }
        // The first staff gets all its room above. Later ones add only what exceeds the standard 3
        // spaces, because the fixed gap below already covers those.
        y += m_staves.isEmpty() ? staff.above : staff.above - 3 * m_space;
        // Staves of one track sit closer together than staves of different tracks. With m_space 6
        // and no outlying notes, the first notation staff has its top at 30 and its bottom at 54,
        // and a second one of the same track starts at 54 + 36 = 90.
        if (!m_staves.isEmpty())
            y += entry.trackIndex == previousTrack ? 6 * m_space : 9 * m_space;
        staff.top = y;
        // Leaves y at the bottom line plus any room beyond the standard 3 spaces, ready for the
        // next gap.
        y += staff.height + staff.below - 3 * m_space;
        previousTrack = entry.trackIndex;
        m_staves.append(staff);
    }
    // The 5 spaces give back the 3 taken off below the last staff and add a margin of 2. A system
    // without staves has height 0, which size() never stretches.
    m_naturalHeight = m_staves.isEmpty() ? 0 : y + 5 * m_space;
}

int KVScoreSystem::naturalWidth() const
{
    int width = 0;
    for (const Bar& bar : m_bars)
        width += bar.startPart + bar.content;
    return width;
}

QSize KVScoreSystem::naturalSize() const
{
    return QSize(naturalWidth(), m_naturalHeight);
}

// For a natural width of 400, a request of 300 gives 300 on a hard axis and 400 on a soft one; a
// request of 500 gives 500 on both.
QSize KVScoreSystem::size() const
{
    const int natural = naturalWidth();
    int width = natural;
    if (m_requestedWidth > 0 && natural > 0 && !(m_softHorizontal && m_requestedWidth < natural))
        width = m_requestedWidth;
    int height = m_naturalHeight;
    if (m_requestedHeight > 0 && m_naturalHeight > 0 &&
        !(m_softVertical && m_requestedHeight < m_naturalHeight))
        height = m_requestedHeight;
    return QSize(width, height);
}

void KVScoreSystem::setSoftHorizontalResize(bool soft)
{
    // The flag matters only if it changes the effective size, so the bars are re-placed only then.
    const QSize before = size();
    m_softHorizontal = soft;
    if (size() != before)
        updatePositions();
}

void KVScoreSystem::setSoftResize(bool soft)
{
    const QSize before = size();
    m_softHorizontal = soft;
    m_softVertical = soft;
    if (size() != before)
        updatePositions();
}

void KVScoreSystem::setRequestedSize(int width, int height)
{
    if (width == m_requestedWidth && height == m_requestedHeight)
        return;
    // Negative requests become 0, which size() reads as natural.
    m_requestedWidth = std::max(0, width);
    m_requestedHeight = std::max(0, height);
    updatePositions();
}

void KVScoreSystem::setRequestedWidth(int width)
{
    setRequestedSize(width, m_requestedHeight);
}

void KVScoreSystem::setRequestedHeight(int height)
{
    setRequestedSize(m_requestedWidth, height);
}

// Only stores the new flag. The bars keep their places until updatePositions() runs again.
int KVScoreSystem::applyStylesheet(const KVRendererStylesheet* stylesheet)
{
    if (!stylesheet)
        return 6;
    const bool same = stylesheet->boolValue(QStringLiteral("System/sameSizeForAllBars"));
    if (same == m_sameSizeForAllBars)
        return 6;
    m_sameSizeForAllBars = same;
    return 2;
}

// Shares the difference between the effective and natural width among the shown bars, then sets
// each x from the widths before it. The difference is negative when a hard axis is squeezed.
void KVScoreSystem::updatePositions()
{
    const int width = size().width();
    const int natural = naturalWidth();
    int contentTotal = 0;
    int shown = 0;
    for (const Bar& bar : m_bars) {
        contentTotal += bar.content;
        // Collapsed bars are left out of the count, so they neither take a share nor become the
        // last shown bar.
        shown += bar.collapsed ? 0 : 1;
    }
    const int extra = width - natural;
    int x = 0;
    int given = 0;
    int seen = 0;
    for (Bar& bar : m_bars) {
        bar.x = x;
        int add = 0;
        if (!bar.collapsed && extra != 0) {
            ++seen;
            if (seen == shown)
                add = extra - given; // the last shown bar takes the rounding
            else if (m_sameSizeForAllBars && shown > 0)
                add = (natural + extra) / shown - (bar.startPart + bar.content);
            else if (contentTotal > 0)
                add = int(qint64(extra) * bar.content / contentTotal);
            given += add;
        }
        // A strong squeeze could take more than the bar has, so the width stops at 0.
        bar.width = std::max(0, bar.startPart + bar.content + add);
        x += bar.width;
    }
}

void KVScoreSystem::updateVerticalLayout()
{
    layoutVertically();
}

// Turns a bar number of the score into an element of m_bars, or null outside the system. The
// queries below use it as their range check.
const KVScoreSystem::Bar* KVScoreSystem::barAt(int bar) const
{
    if (bar < m_firstBar || bar > m_lastBar)
        return nullptr;
    return &m_bars[bar - m_firstBar];
}

// Turns an index into m_entries into one into m_staves. The size check covers a last staff beyond
// the entries, for which no slot was built.
int KVScoreSystem::staffSlot(int staffEntry) const
{
    if (staffEntry < m_firstStaff || staffEntry > m_lastStaff ||
        staffEntry - m_firstStaff >= m_staves.size())
        return -1;
    return staffEntry - m_firstStaff;
}

bool KVScoreSystem::barMetrics(int bar, int& startPart, int& natural) const
{
    const Bar* b = barAt(bar);
    if (!b)
        return false;
    startPart = b->startPart;
    natural = b->startPart + b->content;
    return true;
}

bool KVScoreSystem::saveBarLayout(int bar, QVector<int>& layout) const
{
    const Bar* b = barAt(bar);
    if (!b)
        return false;
    // The order is a contract with measureBars(), which reads content at index 0 and beats at
    // index 1.
    layout = {b->content, b->beats, b->fullStart};
    return true;
}

int KVScoreSystem::barX(int bar) const
{
    const Bar* b = barAt(bar);
    return m_origin.x() + (b ? b->x : 0);
}

int KVScoreSystem::barWidth(int bar) const
{
    const Bar* b = barAt(bar);
    return b ? b->width : 0;
}

QRect KVScoreSystem::barRect(int bar, int staffEntry) const
{
    const Bar* b = barAt(bar);
    const int slot = staffSlot(staffEntry);
    if (!b || slot < 0)
        return {};
    const Staff& staff = m_staves[slot];
    // The extra pixel takes in the bottom staff line. Unlike barX(), the result leaves out
    // m_origin.
    return QRect(b->x, staff.top, b->width, staff.height + 1);
}

int KVScoreSystem::signatureSpacing(int bar) const
{
    const Bar* b = barAt(bar);
    return b ? b->startPart : 0;
}

bool KVScoreSystem::isBarCollapsed(int bar) const
{
    const Bar* b = barAt(bar);
    return b && b->collapsed;
}

bool KVScoreSystem::isBarEmpty(int bar) const
{
    const Bar* b = barAt(bar);
    return b && b->beats == 0;
}

QRect KVScoreSystem::staffRectWithExtents(int staffEntry) const
{
    const int slot = staffSlot(staffEntry);
    if (slot < 0)
        return {};
    const Staff& staff = m_staves[slot];
    return QRect(0, staff.top - staff.above, size().width(),
                 staff.height + staff.above + staff.below + 1);
}

QRect KVScoreSystem::cursorRect() const
{
    const kv::ScoreCursor* cursor = m_view ? m_view->cursor() : nullptr;
    if (!cursor || !cursor->isBarValid())
        return {};
    const int entry = cursor->trackViewIndex();
    // A negative view index falls back to the system's first staff. barRect() returns an empty
    // rectangle if the bar or staff lies outside this system.
    return barRect(cursor->barIndex(), entry < 0 ? m_firstStaff : entry);
}

int KVScoreSystem::lineOfNote(const kv::Note* note, int staffEntry) const
{
    if (!note || staffEntry < 0 || staffEntry >= m_entries.size())
        return 0;
    const StaffViewEntry& entry = m_entries[staffEntry];
    const kv::Track* track = trackOf(m_view, entry.trackIndex);
    if (entry.trackViewType == 2 && track)
        return track->stringCount() - 1 - note->string();
    const kv::Bar* bar = note->bar();
    if (!bar)
        return 0;
    // For percussion the pitch is a drum key, so clef and ottavia play no part.
    if (track && track->isNonPitched())
        return drumLine(note->pitch());
    return kv::Music::staffLineFromPitch(bar->writtenPitch(note->pitch()), bar->clef(),
                                         bar->ottavia());
}

void KVScoreSystem::setDrawPosition(int, int, int, int, int x, int y)
{
    m_origin = QPoint(x, y);
}

void KVScoreSystem::draw(KVPainter* painter, int clipX, int clipY, int clipW, int clipH, int x,
                         int y)
{
    // Set before the early return, so position queries follow even when nothing is painted, and
    // before drawBeats(), which subtracts it from offsetX().
    m_origin = QPoint(x, y);
    if (!painter || m_staves.isEmpty())
        return;
    const QRect clip(clipX, clipY, clipW, clipH);
    const int width = size().width();
    painter->setPen(QPen(Qt::black, 1.0));
    for (const Staff& staff : m_staves) {
        // Includes the room above and below, so a staff is still drawn when only its outlying
        // notes touch the clip.
        const QRect area(x, y + staff.top - staff.above, width,
                         staff.height + staff.above + staff.below);
        // An empty clip rectangle is not valid and means no clipping.
        if (clip.isValid() && !clip.intersects(area))
            continue;
        drawStaff(painter, staff, x, y);
    }
    // The system's opening line joins every staff.
    const int top = y + m_staves.first().top;
    const int bottom = y + m_staves.last().top + m_staves.last().height;
    painter->drawVerticalStroke(QLineF(x, top, x, bottom), float(m_space));
}

void KVScoreSystem::drawStaff(KVPainter* painter, const Staff& staff, int x, int y) const
{
    const int width = size().width();
    const int top = y + staff.top;
    // A single line has no spacing, and the test avoids dividing by zero.
    const float spacing = staff.lines > 1 ? float(staff.height) / float(staff.lines - 1) : 0.0f;
    for (int line = 0; line < staff.lines; ++line) {
        const double ly = top + line * double(spacing);
        painter->drawHorizontalLine(QLineF(x, ly, x + width, ly), spacing);
    }
    const StaffViewEntry& entry = m_entries[staff.entry];
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::max(1, m_space * 3 / 2));
    painter->setFont(font);
    for (int i = 0; i < m_bars.size(); ++i) {
        const Bar& bar = m_bars[i];
        if (bar.collapsed)
            continue;
        const int right = x + bar.x + bar.width;
        // Drawn before the multi-rest branch, so bars that skip their beats still get a closing
        // line.
        painter->drawVerticalLine(QLineF(right, top, right, top + staff.height), spacing);
        if (bar.startPart > 0 && i == 0 && entry.trackViewType == 2) {
            const QRectF clef(x + bar.x + m_space, top, 3 * m_space, staff.height);
            painter->drawText(clef, Qt::AlignCenter, QStringLiteral("T\nA\nB"));
        }
        if (bar.multiRest > 1) {
            const double mid = top + staff.height / 2.0;
            const double left = x + bar.x + bar.startPart + 2 * m_space;
            const double end = right - 2 * m_space;
            painter->fillRect(QRectF(left, mid - m_space / 2.0, end - left, m_space),
                              QBrush(Qt::black));
            painter->drawText(QRectF(left, top - 3 * m_space, end - left, 2 * m_space),
                              Qt::AlignCenter, QString::number(bar.multiRest));
            continue;
        }
        drawBeats(painter, staff, m_firstBar + i, x, y);
    }
}

// Looks at the first voice only, the same one drawBeats() paints. Starting from 0 and 8 keeps the
// range from being narrower than the staff.
std::pair<int, int> KVScoreSystem::lineRange(int staffEntry) const
{
    int highest = 0;
    int lowest = 8;
    const StaffViewEntry& entry = m_entries[staffEntry];
    const kv::Track* track = trackOf(m_view, entry.trackIndex);
    for (int index = m_firstBar; track && index <= m_lastBar; ++index) {
        const kv::Bar* bar = track->bar(index, entry.staffIndex);
        const kv::Voice* voice = bar ? bar->voice(0) : nullptr;
        for (int b = 0; voice && b < voice->beatCount(); ++b) {
            for (const kv::Note* note : voice->beat(b)->notes()) {
                const int line = lineOfNote(note, staffEntry);
                highest = std::min(highest, line);
                lowest = std::max(lowest, line);
            }
        }
    }
    return {highest, lowest};
}

void KVScoreSystem::drawLedger(KVPainter* painter, double x, double y) const
{
    painter->drawLine(QPointF(x - m_space, y), QPointF(x + m_space, y));
}

void KVScoreSystem::drawBeats(KVPainter* painter, const Staff& staff, int barIndex, int x,
                              int y) const
{
    const StaffViewEntry& entry = m_entries[staff.entry];
    const kv::Track* track = trackOf(m_view, entry.trackIndex);
    const kv::Bar* bar = track ? track->bar(barIndex, entry.staffIndex) : nullptr;
    const Bar& placed = m_bars[barIndex - m_firstBar];
    if (!bar)
        return;
    const int top = y + staff.top;
    const double left = x + placed.x + placed.startPart + m_space;
    // At least 1, so narrow bars still give a positive width to spread beats over.
    const double room = std::max(1, placed.width - placed.startPart - 2 * m_space);
    const double step = staff.lines > 1 ? double(staff.height) / (staff.lines - 1) : 0.0;
    const kv::Voice* voice = bar->voice(0);
    const int count = voice ? voice->beatCount() : 0;
    painter->setBrush(QBrush(Qt::black));
    for (int b = 0; b < count; ++b) {
        const kv::Beat* beat = voice->beat(b);
        // offsetX() counts from m_origin, so that is swapped for the x passed in. Sharing its
        // offsets across staves aligns simultaneous beats; a missing beat has no offset and falls
        // back to an even step by index.
        const double bx = beat ? x - m_origin.x() + offsetX(barIndex, beat->drawingOffset())
                               : left + room * (b + 0.5) / count;
        if (!beat || beat->isRest()) {
            // A rest is a small block whose lower edge lies at mid-height of the staff. Missing
            // beats are drawn the same way.
            painter->fillRect(QRectF(bx - m_space / 2.0, top + staff.height / 2.0 - m_space / 2.0,
                                     m_space, m_space / 2.0),
                              QBrush(Qt::black));
            continue;
        }
        for (const kv::Note* note : beat->notes()) {
            const int line = lineOfNote(note, staff.entry);
            if (entry.trackViewType == 2) {
                const double ny = top + line * step;
                const QRectF box(bx - m_space, ny - m_space * 0.8, 2 * m_space, m_space * 1.6);
                // The light box hides the string line behind the fret number.
                painter->fillRect(box, QBrush(QColor(245, 245, 245)));
                painter->drawText(box, Qt::AlignCenter, QString::number(note->fret()));
            } else {
                const double ny = top + line * (m_space / 2.0);
                painter->drawEllipse(QPointF(bx, ny), m_space * 0.65, m_space * 0.5);
                // Ledger lines above and below the staff.
                for (int l = -2; l >= line; l -= 2)
                    drawLedger(painter, bx, top + l * (m_space / 2.0));
                for (int l = 10; l <= line; l += 2)
                    drawLedger(painter, bx, top + l * (m_space / 2.0));
            }
        }
    }
}

// Collected from the score on each call. Staves with beats at 0, 1/4, 1/2, 3/4 and at 0, 1/2 merge
// into four offsets.
QVector<utils::rational> KVScoreSystem::drawingOffsets(int barIndex) const
{
    QVector<utils::rational> offsets;
    const Bar* placed = barAt(barIndex);
    if (!placed || placed->collapsed || placed->multiRest > 1)
        return offsets;
    for (int s = m_firstStaff; s <= m_lastStaff && s < m_entries.size(); ++s) {
        const StaffViewEntry& entry = m_entries[s];
        const kv::Track* track = trackOf(m_view, entry.trackIndex);
        const kv::Bar* bar = track ? track->bar(barIndex, entry.staffIndex) : nullptr;
        const kv::Voice* voice = bar ? bar->voice(0) : nullptr;
        for (int b = 0; voice && b < voice->beatCount(); ++b) {
            if (const kv::Beat* beat = voice->beat(b))
                offsets.append(beat->drawingOffset());
        }
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first. The binary
    // searches in the methods below need the order too.
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

bool KVScoreSystem::hasDrawingOffsets(int bar) const
{
    return !drawingOffsets(bar).isEmpty();
}

utils::rational KVScoreSystem::floorDrawingOffset(int bar, const utils::rational& offset) const
{
    const QVector<utils::rational> offsets = drawingOffsets(bar);
    if (offsets.isEmpty())
        return offset;
    // Finds the first offset beyond the given one and steps back: among 0, 1/4 and 1/2, 3/8 gives
    // 1/4 and 1/4 gives itself.
    auto it = std::upper_bound(offsets.begin(), offsets.end(), offset);
    return it == offsets.begin() ? offsets.front() : *(it - 1);
}

bool KVScoreSystem::hasNextDrawingOffset(int bar, const utils::rational& offset) const
{
    const QVector<utils::rational> offsets = drawingOffsets(bar);
    // upper_bound skips an equal entry, so an offset never counts as its own successor.
    return std::upper_bound(offsets.begin(), offsets.end(), offset) != offsets.end();
}

utils::rational KVScoreSystem::nextDrawingOffset(int bar, const utils::rational& offset) const
{
    const QVector<utils::rational> offsets = drawingOffsets(bar);
    const auto it = std::upper_bound(offsets.begin(), offsets.end(), offset);
    // Returns the argument unchanged when nothing follows, so a loop that advances with this needs
    // hasNextDrawingOffset() to stop.
    return it == offsets.end() ? offset : *it;
}

int KVScoreSystem::offsetX(int bar, const utils::rational& offset) const
{
    const Bar* placed = barAt(bar);
    const QVector<utils::rational> offsets = drawingOffsets(bar);
    // Without offsets, as in a collapsed or multi-rest bar, the bar's left edge stands in.
    if (!placed || offsets.isEmpty())
        return barX(bar);
    // An offset between two drawing offsets takes the place of the later one.
    const auto it = std::lower_bound(offsets.begin(), offsets.end(), offset);
    const int rank = int(it - offsets.begin());
    const double left = barX(bar) + placed->startPart + m_space;
    const double room = std::max(1, placed->width - placed->startPart - 2 * m_space);
    // Centres each rank in its equal share of the room: with 100 pixels and four offsets, rank 1
    // lies 37.5 from the left before truncation. Musical distance between offsets has no effect.
    return int(left + room * (rank + 0.5) / offsets.size());
}

const HitZone* KVScoreSystem::hitZoneAt(const QPoint& point) const
{
    for (const HitZone& zone : m_hitZones) {
        if (zone.rect.contains(point))
            return &zone;
    }
    return nullptr;
}

void KVScoreSystem::drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor, int x,
                               int y) const
{
    // cursorRect() reads the view's own cursor, not the argument, so any other cursor is turned
    // away here.
    if (!painter || !cursor || cursor != (m_view ? m_view->cursor() : nullptr))
        return;
    const QRect rect = cursorRect();
    // The rectangle is relative to the system and is moved to the drawing position. The colour is
    // translucent, so what is already painted shows through.
    if (!rect.isEmpty())
        painter->fillRect(rect.translated(x, y), QBrush(QColor(255, 255, 0, 64)));
}
