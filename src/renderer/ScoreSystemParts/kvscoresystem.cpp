/*
 * Sets up a system over a range of bars and staff entries, picks the staff renderer for a track
 * and view, and converts between the system's natural size and the size requested for it. The
 * constructor copies its entries, creates the renderers and then reads the style; natural sizes
 * stay 0 until the layout is computed. The size setters store a request and call updatePositions
 * when something changes, while the size queries derive their results from the natural and
 * requested values on each call. Parameters called entry count from the system's first staff,
 * those called staff from the start of the renderer's list.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/instrument.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/bands/kvbandrenderers.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/stylekeytable.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvdrumstaffrenderer.h"
#include "renderer/staves/kvpitchedstaffrenderer.h"
#include "renderer/staves/kvstringedstaffrenderer.h"
#include "renderer/staves/kvstringedtablaturerenderer.h"

#include <algorithm>

namespace {

using Key = StyleKey<KVScoreSystem::Style>;
using Style = KVScoreSystem::Style;

// The last number of a key is its relayout level, and the smaller number wins when several keys
// change. A key at level 6 leaves the result of applyStylesheet the same as if nothing had
// changed.
const Key keys[] = {
    styleKey("Global/cursorInsertSize", &Style::cursorInsertSize, 1),
    styleKey("System/insertSize", &Style::insertSize, 2),
    styleKey("System/insertSizeSameTrack", &Style::insertSizeSameTrack, 2),
    styleKey("System/bracketWidth", &Style::bracketWidth, 6),
    styleKey("System/bracketCurveWidth", &Style::bracketCurveWidth, 6),
    styleKey("System/bracketCurveHeight", &Style::bracketCurveHeight, 6),
    styleKey("System/bracketExtendMode", &Style::bracketExtendMode, 6),
    styleKey("System/codaSplit", &Style::codaSplit, 2),
    styleKey("System/codaSplitWidth", &Style::codaSplitWidth, 2),
    // The names of the first system may set its indentation: they build the systems again.
    styleKey("System/showTrackNameSingle", &Style::showTrackNameSingle, 2),
    styleKey("System/showTrackNameMulti", &Style::showTrackNameMulti, 2),
    styleKey("System/trackNameModeSingle", &Style::trackNameModeSingle, 2),
    styleKey("System/trackNameModeMulti", &Style::trackNameModeMulti, 2),
    styleKey("System/horizontalTrackNameOnFirstSystem", &Style::horizontalTrackNameOnFirstSystem,
             2),
    styleKey("System/shortTrackNameOnFirstSystem", &Style::shortTrackNameOnFirstSystem, 2),
    styleKey("System/shortTrackNameOnOtherSystems", &Style::shortTrackNameOnOtherSystems, 6),
    styleKey("System/horizontalTrackNameOnOtherSystems", &Style::horizontalTrackNameOnOtherSystems,
             6),
    styleKey("System/sameSizeForAllBars", &Style::sameSizeForAllBars, 1),
    styleKey("System/strictOrDirectedIsSystemWide", &Style::strictOrDirectedIsSystemWide, 1),
    styleKey("System/bendMinimalWidth", &Style::bendMinimalWidth, 1),
    styleKey("System/marginBeforeFirstNote", &Style::marginBeforeFirstNote, 1),
    styleKey("System/marginMinimalBeforeFirstNote", &Style::marginMinimalBeforeFirstNote, 1),
    styleKey("System/marginAfterLastNote", &Style::marginAfterLastNote, 1),
    styleKey("System/drawChordInScore", &Style::drawChordInScore, 3),
    styleKey("System/inScoreChordSize", &Style::inScoreChordSize, 3),
    styleKey("System/barIndexDrawType", &Style::barIndexDrawType, 6),
    styleKey("System/hideLyrics", &Style::hideLyrics, 3),
    styleKey("System/drawLyricsUpside", &Style::drawLyricsUpside, 3),
};

} // namespace

KVScoreSystem::KVScoreSystem(SystemHost* host, kv::ScoreView* view,
                             const QVector<StaffViewEntry>& staffEntries, bool live, int firstBar,
                             int lastBar, int firstStaff, int lastStaff)
    : m_host(host), m_scoreView(view), m_live(live), m_firstBar(firstBar), m_lastBar(lastBar),
      m_bandMap(std::make_unique<KVBandMap>())
{
    // One -1 is enough to take the whole list; the other bound is then disregarded.
    if (firstStaff == -1 || lastStaff == -1) {
        firstStaff = 0;
        lastStaff = int(staffEntries.size()) - 1;
    }
    // Cuts the range to the list: entries 1 to 9 of a list of three become 1 to 2. A range that
    // ends before it starts leaves the system without staves.
    firstStaff = std::max(0, firstStaff);
    lastStaff = std::min(lastStaff, int(staffEntries.size()) - 1);
    m_firstStaff = firstStaff;
    m_lastStaff = lastStaff;
    for (int s = firstStaff; s <= lastStaff; ++s)
        m_staves.append(staffEntries[s]);

    m_tablatureRenderer = std::make_unique<KVStringedTablatureRenderer>(this);
    m_drumRenderer = std::make_unique<KVDrumStaffRenderer>(this);
    m_stringedRenderer = std::make_unique<KVStringedStaffRenderer>(this);
    m_pitchedRenderer = std::make_unique<KVPitchedStaffRenderer>(this);
    m_staffRenderers = {m_tablatureRenderer.get(), m_drumRenderer.get(), m_stringedRenderer.get(),
                        m_pitchedRenderer.get()};

    // The style is read last because applyStylesheet also walks m_staffRenderers, which has to be
    // filled by then.
    if (m_host)
        applyStylesheet(m_host->stylesheet());
}

RenderContext* KVScoreSystem::context() const
{
    return m_host;
}

KVScoreSystem::~KVScoreSystem()
{
    // The renderers were given a pointer to this system, so they are deleted here while its
    // members still exist. Left to member destruction, the style and the band map, declared after
    // them, would go first. The list of plain pointers is emptied before their owners let go.
    if (m_host)
        m_host->clearSystemCache(this);
    m_staffRenderers.clear();
    m_pitchedRenderer.reset();
    m_stringedRenderer.reset();
    m_drumRenderer.reset();
    m_tablatureRenderer.reset();
}

kv::Track* KVScoreSystem::track(int index) const
{
    // Null without a view or a score, so callers test the result before using it.
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    return score ? score->track(index) : nullptr;
}

StaffKind KVScoreSystem::staffRendererKind(int instrumentType, int viewType)
{
    // The score model sets the pitched bit on stringed instruments too: the stringed bit
    // decides first.
    if (instrumentType & kv::Instrument::Stringed) {
        if (viewType == 1)
            return StringedNotationStaff;
        // View type 4, which setCurrentStaff counts as slash, shares the tablature renderer.
        if (viewType == 2 || viewType == 4)
            return TablatureStaff;
        return NoStaff;
    }
    // From here on the view type plays no part: a pitched or unpitched track gets the same
    // renderer in every view.
    if (instrumentType & kv::Instrument::Pitched)
        return PitchedStaff;
    if (instrumentType & (kv::Instrument::Unpitched | kv::Instrument::DrumKitType))
        return DrumStaff;
    return NoStaff;
}

KVStaffRenderer* KVScoreSystem::staffRendererFor(int instrumentType, int viewType) const
{
    switch (staffRendererKind(instrumentType, viewType)) {
    case DrumStaff:
        return m_drumRenderer.get();
    case PitchedStaff:
        return m_pitchedRenderer.get();
    case StringedNotationStaff:
        return m_stringedRenderer.get();
    case TablatureStaff:
        return m_tablatureRenderer.get();
    default:
        return nullptr;
    }
}

KVStaffRenderer* KVScoreSystem::staffRendererAtCursor(const kv::ScoreCursor* cursor) const
{
    if (!cursor || !containsBar(cursor->barIndex()))
        return nullptr;
    const kv::Track* t = track(cursor->trackIndex());
    return t ? staffRendererFor(t->type(), cursor->trackViewType()) : nullptr;
}

KVStaffRenderer* KVScoreSystem::staffRendererOfEntry(int staff) const
{
    // With firstStaff() 2, staff 3 of the renderer's list is slot 1 here; a staff outside the
    // system gives null.
    const int slot = staffSlot(staff);
    if (slot < 0 || slot >= m_staves.size())
        return nullptr;
    const kv::Track* t = track(m_staves[slot].trackIndex);
    return t ? staffRendererFor(t->type(), m_staves[slot].trackViewType) : nullptr;
}

void KVScoreSystem::setCurrentStaff(int entry)
{
    // An entry out of range keeps the previous staff current, with all its flags.
    if (entry < 0 || entry >= m_staves.size())
        return;
    const StaffViewEntry& e = m_staves[entry];
    m_currentTrack = e.trackIndex;
    m_currentEntry = entry;
    const kv::TrackView* first =
        m_scoreView ? m_scoreView->findFirstViewOfTrack(e.trackIndex) : nullptr;
    // Asked of the track's first view in the score view, whichever of the track's entries is being
    // made current.
    m_alone = first && first->isAlone();
    m_currentViewType = e.trackViewType;
    m_showsNotation = false;
    m_showsTablature = false;
    m_showsSlash = false;
    // The flags cover the track's entries in this system, not just the current one. With entries
    // (track 0, view 1), (track 0, view 2) and (track 1, view 1), making entry 0 or 1 current sets
    // both notation and tablature; making entry 2 current sets notation alone.
    for (const StaffViewEntry& other : m_staves) {
        if (other.trackIndex != m_currentTrack)
            continue;
        if (other.trackViewType == 1)
            m_showsNotation = true;
        else if (other.trackViewType == 2)
            m_showsTablature = true;
        else if (other.trackViewType == 4)
            m_showsSlash = true;
    }
}

void KVScoreSystem::setCurrentBar(int bar, int signatureSpacing)
{
    m_currentBar = bar;
    m_currentSignatureSpacing = signatureSpacing;
}

std::vector<std::pair<int, int>> KVScoreSystem::bracketRuns() const
{
    const int count = int(m_staves.size());
    const int mode = m_style.bracketExtendMode;
    std::vector<std::pair<int, int>> runs;
    for (int first = 0; first < count;) {
        int last = first;
        // Mode 0 leaves each entry on its own, other modes join neighbours of one track, and mode
        // 2 also joins neighbours with equal group keys. For tracks 0, 0, 1 with one shared key,
        // mode 1 gives the runs 0-1 and 2-2, mode 2 the single run 0-2.
        while (mode != 0 && last + 1 < count &&
               (m_staves[last + 1].trackIndex == m_staves[first].trackIndex ||
                (mode == 2 && staffGroupKey(last + 1) == staffGroupKey(last))))
            ++last;
        // A bracket joins the staves shown.
        if (const auto shown = shownEntriesOf(first, last))
            runs.push_back(*shown);
        // Continues after the whole run, also when its entries were all hidden and it was left
        // out.
        first = last + 1;
    }
    return runs;
}

QString KVScoreSystem::staffGroupKey(int entry) const
{
    if (entry < 0 || entry >= m_staves.size())
        return {};
    const StaffViewEntry& e = m_staves[entry];
    const kv::Track* t = track(e.trackIndex);
    if (!t)
        return {};
    QString key = QString::fromStdString(t->instrument()->category());
    // The track index keeps two neighbouring multi-staff tracks of one category apart, so that
    // mode 2 of bracketRuns does not put them under one bracket.
    if (t->staffCount() > 1)
        key += QStringLiteral("_Track%1").arg(e.trackIndex);
    return key;
}

int KVScoreSystem::applyStylesheet(const KVRendererStylesheet* stylesheet)
{
    // 6 is the neutral start: it stands when there is no stylesheet or no key changed.
    int level = 6;
    if (!stylesheet)
        return level;
    level = applyStyleKeys<Style>(*stylesheet, m_style, keys, level);
    // The renderers are all asked, even when the level is already low, because the call also
    // updates their own style. If the system's keys give 2 and one renderer gives 1, the result is
    // 1.
    for (KVStaffRenderer* staffRenderer : m_staffRenderers)
        level = std::min(level, staffRenderer->applyStylesheet(stylesheet));
    return level;
}

int KVScoreSystem::headerStartX() const
{
    if (!m_host)
        return 0;
    const int space = m_host->spaceSize();
    // The first system's tuning letters stand in front of its header.
    return m_headerSpaces * space + (m_firstBar == 0 ? tuningLettersOffset() : 0);
}

int KVScoreSystem::scaleToRequestedWidth(int value) const
{
    // A natural width of 400 and a request of 600 turn 100 into 150. A request of 300 gives 75,
    // but leaves 100 unchanged while the resize is soft, since a soft resize stretches and does
    // not shrink. The initial request of -1 counts as none. The product is formed in 64 bits so
    // that it cannot overflow an int.
    if (m_requestedWidth > 0 && m_naturalWidth > 0 && value >= 0 &&
        (!m_softHorizontal || m_requestedWidth >= m_naturalWidth))
        return int(qint64(value) * m_requestedWidth / m_naturalWidth);
    return value;
}

QSize KVScoreSystem::scaledSize(int width, int height) const
{
    int h = height;
    // The height follows the same rule as the width but has a soft flag of its own, so one
    // direction may shrink while the other does not.
    if (m_requestedHeight > 0 && m_naturalHeight > 0 &&
        (!m_softVertical || m_requestedHeight >= m_naturalHeight))
        h = int(qint64(height) * m_requestedHeight / m_naturalHeight);
    return QSize(scaleToRequestedWidth(width), h);
}

int KVScoreSystem::extraStaffOffset(int trackView) const
{
    if (!m_host || !m_scoreView || m_staves.isEmpty())
        return 0;
    const int extra = m_requestedHeight - m_naturalHeight;
    if (extra <= 0)
        return 0;
    // The groups are counted over the renderer's whole list, the changes below over this system's
    // entries up to the one asked for.
    const QVector<StaffViewEntry>& all = m_host->staffEntries();
    int groups = 0;
    for (int i = 0; i < all.size(); ++i) {
        if (i == 0 || all[i].trackIndex != all[i - 1].trackIndex)
            ++groups;
    }
    if (groups == 0)
        return 0;
    int changes = 0;
    for (int i = 1; i <= trackView && i < m_staves.size(); ++i) {
        if (m_staves[i].trackIndex != m_staves[i - 1].trackIndex)
            ++changes;
    }
    // Entries of one track stay together, and the room opens between tracks. With 90 extra pixels
    // and entries of tracks 0, 0, 1, 2 there are three groups of 30: the entries move down by 0,
    // 0, 30 and 60. Dividing first makes the steps equal whole pixels; 100 extra gives 33 and 66.
    return extra / groups * changes;
}

QSize KVScoreSystem::naturalSize() const
{
    return QSize(headerStartX() + m_naturalWidth, m_naturalHeight);
}

QSize KVScoreSystem::size() const
{
    const QSize scaled = scaledSize(m_naturalWidth, m_naturalHeight);
    // The header keeps its width when the bars are stretched, so it is added after scaling.
    return QSize(headerStartX() + scaled.width(), scaled.height());
}

void KVScoreSystem::setRequestedSize(int width, int height)
{
    // The request is stored without the header: 624 with a 24 pixel header is kept as 600, and
    // size() adds the 24 again. A width no larger than the header leaves no positive request, and
    // the bars keep their natural width.
    const int w = width - headerStartX();
    if (w == m_requestedWidth && height == m_requestedHeight)
        return;
    m_requestedWidth = w;
    m_requestedHeight = height;
    updatePositions();
}

void KVScoreSystem::setRequestedWidth(int width)
{
    // Hands over the stored height, so a pending height request survives.
    setRequestedSize(width, m_requestedHeight);
}

void KVScoreSystem::setRequestedHeight(int height)
{
    // The stored width already lacks the header. Going through setRequestedSize with it would
    // subtract the header a second time.
    const int w = m_requestedWidth;
    if (height == m_requestedHeight)
        return;
    m_requestedHeight = height;
    m_requestedWidth = w;
    updatePositions();
}

void KVScoreSystem::setBackgroundTop(int y)
{
    if (y == m_backgroundTop)
        return;
    m_backgroundTop = y;
    // The cached image was drawn with the old boundary and has to be drawn again. No beat or staff
    // moves, so the positions stay as they are.
    if (m_live && m_host)
        m_host->clearSystemCache(this);
}

void KVScoreSystem::setSoftHorizontalResize(bool soft)
{
    if (soft == m_softHorizontal)
        return;
    // The flag matters only for a request below the natural width. At natural 400 and requested
    // 300, turning soft on changes the bars' width from 300 to 400 and they are placed again; at
    // requested 600 both settings give 600 and nothing is done.
    const QSize before = size();
    m_softHorizontal = soft;
    if (size() != before)
        updatePositions();
}

void KVScoreSystem::setSoftResize(bool soft)
{
    if (soft == m_softHorizontal && soft == m_softVertical)
        return;
    // Both flags are set before the sizes are compared, so a change in both directions places the
    // content once.
    const QSize before = size();
    m_softHorizontal = soft;
    m_softVertical = soft;
    if (size() != before)
        updatePositions();
}
