/*
 * Turns the bars of a score into systems and keeps them up to date. Each bar is first measured
 * alone, then bars that must stay together form groups, and groups are gathered into system
 * ranges, either by width or by the stored counts of bars per system. In page display, ranges too
 * tall for a page are cut between tracks, and live systems are built from the resulting ranges.
 * Measures carry the number of the layout pass that made them, so that a system reuses only those
 * of the current pass. A full rebuild replaces all systems, while updateBarRange replaces a
 * stretch and keeps the rest.
 */
#include "os/tracelog.h"
#include "renderer/kvrendererimpl.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoremodelrange.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "os/usersettings.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"
#include "renderer/layoutprogress.h"
#include "renderer/raisedflag.h"
#include "utils/variant.h"

#include <QSettings>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Keys of the stored width ratios. A multitrack view keeps them on the master bars, a single-track
// view on the bars of its track, and reads and writes must pick the same one.
constexpr std::uint32_t MasterBarWidthRatio = 0x43000200;
constexpr std::uint32_t BarWidthRatio = 0x43010200;

// Returns null when there is no view or the view has no score, so callers test one pointer instead
// of three.
kv::ScoreModel* modelOf(const kv::ScoreView* view)
{
    kv::Score* score = view ? view->parentScore() : nullptr;
    return score ? score->modelPrivate() : nullptr;
}

} // namespace

// Measures one bar by building a throwaway system that holds just this bar. The result also keeps
// the saved bar layout, which a later system can take over through measuredBars instead of
// computing the bar again.
BarMeasure KVRendererImpl::measureBar(int bar)
{
    BarMeasure measure;
    // The false marks a measuring system as opposed to a live one, and -1 for both staff bounds
    // leaves the staves unrestricted.
    KVScoreSystem system(this, m_scoreView, m_staffEntries, false, bar, bar, -1, -1);
    system.compute();
    system.setRequestedSize(0, 0);
    const auto metrics = system.barMetrics(bar).value_or(KVScoreSystem::BarMetrics{});
    measure.startPartWidth = metrics.signatureSpacing;
    // The width is kept in two parts because the start part counts only where a bar opens a system
    // or changes signature. A natural width of 180 with 40 of signature spacing gives 140 of
    // content and 40 of start part.
    measure.contentWidth = metrics.naturalWidth - metrics.signatureSpacing;
    measure.height = system.size().height();
    system.saveBarLayout(bar, measure.layoutCache);
    measure.layoutCacheOrigin = system.savedLayoutOrigin(bar);
    // The stamp that measuredBars compares. The pass number must be raised before measuring, or
    // stale measures would pass for current ones.
    measure.layoutPass = m_layoutPass;
    const kv::ScoreModel* model = modelOf(m_scoreView);
    const kv::MasterTrack* master = model ? model->masterTrack() : nullptr;
    const kv::MasterBar* current = master ? master->masterBar(bar) : nullptr;
    const kv::MasterBar* previous = master && bar > 0 ? master->masterBar(bar - 1) : nullptr;
    // Bar 0 always shows its signatures. For later bars a missing master bar on either side counts
    // as no change.
    measure.signatureChange =
        bar == 0 ||
        (current && previous &&
         (current->timeSignature().numerator() != previous->timeSignature().numerator() ||
          current->timeSignature().denominator() != previous->timeSignature().denominator() ||
          current->keySignature() != previous->keySignature() ||
          current->hasFreeTime() != previous->hasFreeTime()));
    return measure;
}

// Measures first to last, both included, replacing known measures and appending new ones. Since an
// append lands at the end of the list whatever the bar number, first must not lie beyond the
// current size, or measures would sit at the wrong index.
void KVRendererImpl::measureBars(int first, int last)
{
    if (!m_scoreView || m_staffEntries.isEmpty())
        return;
    // Both caches are dropped from the first bar to the end, not just up to last.
    m_dynamics.invalidateFrom(first);
    m_nearestNotes.invalidateFrom(first);
    for (int bar = first; bar <= last; ++bar) {
        const BarMeasure measure = measureBar(bar);
        if (bar < m_barMeasures.size())
            m_barMeasures[bar] = measure;
        else
            m_barMeasures.append(measure);
    }
}

// The list is emptied first so that measures of bars that no longer exist do not stay at its end.
// With no bars the range is 0 to -1 and nothing is measured.
void KVRendererImpl::remeasureAllBars()
{
    m_barMeasures.clear();
    m_dynamics.clear();
    m_nearestNotes.clear();
    measureBars(0, barCount() - 1);
}

// Both the style and the view must allow multirests; either one alone turns them off.
bool KVRendererImpl::multiRestsShown() const
{
    return m_allowMultirests && m_scoreView && m_scoreView->isMultiRest();
}

// True when the bar is empty or holds only rests on each staff shown, with no automation and no
// simile bar. With freeTextBreaks, free text on a beat also makes it false. The bar that begins a
// multirest may carry such text, the bars after it may not.
bool KVRendererImpl::restsOnEveryStaff(int bar, bool freeTextBreaks) const
{
    const kv::ScoreModel* model = modelOf(m_scoreView);
    int previousTrack = -1;
    for (const StaffViewEntry& entry : m_staffEntries) {
        const kv::Track* track = model ? model->track(entry.trackIndex) : nullptr;
        const kv::Bar* b = track ? track->bar(bar, entry.staffIndex) : nullptr;
        // A staff without this bar counts as not resting, so a multirest never spans a bar that
        // some staff lacks.
        if (!b || !b->isEmptyOrFullOfRests())
            return false;
        // Track-wide checks on the first staff of each track.
        if (entry.trackIndex == previousTrack)
            continue;
        // This works because the staves of one track follow each other in the entries: comparing
        // with the previous track is enough to recognise its first staff.
        previousTrack = entry.trackIndex;
        if (!track->automations(bar, bar).empty() || b->isSimileBar())
            return false;
        for (int v = 0; freeTextBreaks && v < 4 && v < b->voiceCount(); ++v) {
            const kv::Voice* voice = b->voice(v);
            for (int i = 0; voice && i < voice->beatCount(); ++i) {
                if (voice->beat(i)->hasFreeText())
                    return false;
            }
        }
    }
    return true;
}

// Whether a multirest may start here. Signs that stand at the start of a bar are not tested, as
// they remain visible on the first bar of the multirest.
bool KVRendererImpl::isMultiRestBeginCandidate(int bar) const
{
    const kv::ScoreModel* model = modelOf(m_scoreView);
    if (!model || bar < 0 || bar >= barCount())
        return false;
    const kv::MasterBar* master = model->masterTrack()->masterBar(bar);
    return master && !master->hasRepeatEnd() && restsOnEveryStaff(bar, false);
}

// Whether the bar may be swallowed by the multirest before it. It must carry nothing that would
// vanish with it, so a repeat start, section, ending, fermata, automation, direction or signature
// change each rules it out. Bar numbers outside the score give false, which lets callers ask for
// bar + 1 freely.
bool KVRendererImpl::isMultiRestCandidate(int bar) const
{
    const kv::ScoreModel* model = modelOf(m_scoreView);
    if (!model || bar < 0 || bar >= barCount())
        return false;
    const kv::MasterTrack* masterTrack = model->masterTrack();
    const kv::MasterBar* master = masterTrack->masterBar(bar);
    if (!master || master->hasRepeatStart() || master->hasSection() ||
        master->hasAlternateEndings() || master->hasFermata())
        return false;
    // Any automation, and any direction sign (coda, segno, fine, da capo, dal segno ...).
    if (!masterTrack->automations(bar, bar).empty() || masterTrack->barHasDirection(bar))
        return false;
    // A change of key or time has to be shown, so it ends the multirest before this bar.
    if (bar > 0) {
        const kv::MasterBar* previous = masterTrack->masterBar(bar - 1);
        if (previous && (master->keySignature() != previous->keySignature() ||
                         master->timeSignature() != previous->timeSignature()))
            return false;
    }
    return restsOnEveryStaff(bar, true);
}

// Looks at the bar and the one before it only, without searching for the start of the multirest.
// Bar 0 is never hidden, having no bar before it.
bool KVRendererImpl::isBarHiddenInMultiRest(int bar) const
{
    return bar > 0 && multiRestsShown() && isMultiRestBeginCandidate(bar - 1) &&
           isMultiRestCandidate(bar);
}

// The number of bars that a multirest starting at this bar stands for, or 0 where none starts.
// With rests in bars 4 to 7 and music in bar 8, bar 4 gives 4 and bars 5 to 7 give 0, being
// hidden.
int KVRendererImpl::multiRestLength(int bar) const
{
    if (!multiRestsShown() || isBarHiddenInMultiRest(bar) || !isMultiRestBeginCandidate(bar))
        return 0;
    const int bars = barCount();
    int last = bar;
    while (last + 1 < bars && isMultiRestCandidate(last + 1))
        ++last;
    // A lone bar of rests is not a multirest, so a length of 1 is reported as 0.
    return last > bar ? last - bar + 1 : 0;
}

// Splits the score into runs of bars that a system break may not separate. The groups are in
// order, without gaps, and cover each bar once. If bar 2 of six joins the next, the groups are
// 0-0, 1-1, 2-3, 4-4 and 5-5.
QVector<BarGroup> KVRendererImpl::barGroups() const
{
    QVector<BarGroup> groups;
    const kv::ScoreModel* model = modelOf(m_scoreView);
    const int bars = barCount();
    const bool multiRests = multiRestsShown();
    int start = 0;
    for (int i = 0; i < bars; ++i) {
        bool joinsNext = false;
        for (const StaffViewEntry& entry : m_staffEntries) {
            const kv::Track* track = model ? model->track(entry.trackIndex) : nullptr;
            const kv::Bar* bar = track ? track->bar(i, entry.staffIndex) : nullptr;
            // One staff with this mark is enough to tie the bar to the next on all staves, since a
            // system breaks across all of them at once.
            if (bar && bar->simileMark() == 33) {
                joinsNext = true;
                break;
            }
        }
        // A simile bar stays with the next bar; the last bar has none and closes its group.
        if (joinsNext && i + 1 < bars)
            continue;
        if (multiRests && isMultiRestBeginCandidate(i) && isMultiRestCandidate(i + 1)) {
            // Moving i forward here takes the hidden bars into the same group, so that no system
            // can begin with a bar that is not drawn.
            while (i + 1 < bars && isMultiRestCandidate(i + 1))
                ++i;
        }
        groups.append({start, i});
        start = i + 1;
    }
    return groups;
}

// Gathers groups into systems over all staves; cutting tall ones comes later. The automatic way
// fills by natural width from fromBar on and needs the bars measured. The other way follows the
// stored counts, always from bar 0, and ignores fromBar.
QVector<SystemRange> KVRendererImpl::buildSystemRanges(bool automatic, int fromBar)
{
    QVector<SystemRange> ranges;
    const int bars = barCount();
    if (bars <= 0)
        return ranges;
    const QVector<BarGroup> groups = barGroups();
    const int lastStaff = int(m_staffEntries.size()) - 1;
    if (automatic) {
        int f = int(groups.size());
        for (int g = 0; g < groups.size(); ++g) {
            if (groups[g].firstBar == fromBar) {
                f = g;
                break;
            }
        }
        // No group begins at fromBar: the caller gets an empty list, so fromBar has to be the
        // first bar of a group.
        if (f >= groups.size())
            return ranges;
        // The first system of the pass keeps the first system's indent, whichever bar it
        // begins with.
        int indent = m_firstSystemIndent;
        for (int t = f; t < groups.size(); indent = 0) {
            const int last = lastGroupThatFits(groups, t, indent);
            ranges.append({groups[t].firstBar, groups[last].lastBar, 0, lastStaff});
            t = last + 1;
        }
        // There is at least one range here, because the check above left at least one group to
        // place.
        ranges.last().lastBar = bars - 1;
        return ranges;
    }

    // Read on each call, so a repair of the stored counts has to be written before the ranges are
    // built.
    QList<int> counts = storedSystemsLayout();
    if (counts.isEmpty())
        counts = {defaultBarCountBySystem()};
    const int covered = groups.isEmpty() ? 0 : groups.last().lastBar + 1;
    int next = 0;
    // Surplus counts are ignored once the groups run out, and bars past the sum of the counts get
    // no range. The repair of the stored layout evens out both cases beforehand.
    for (int n : counts) {
        if (next >= groups.size())
            break;
        const int first = groups[next].firstBar;
        int last = first + std::max(1, n) - 1;
        if (last >= covered) {
            last = covered - 1;
        } else {
            // A count that ends inside a group is extended to the end of that group. With counts
            // 4, 4 and a group of bars 3-4, the first system takes bars 0-4 instead of 0-3, and
            // the second starts at bar 5.
            for (int g = next; g < groups.size(); ++g) {
                if (groups[g].lastBar >= last) {
                    last = groups[g].lastBar;
                    break;
                }
            }
        }
        while (next < groups.size() && groups[next].lastBar <= last)
            ++next;
        ranges.append({first, last, 0, lastStaff});
    }
    return ranges;
}

// A margin of zero or more from the style sets the indent; a negative one leaves it to the room
// the names need. The indent has to be known before ranges are built, as it narrows the first
// system.
void KVRendererImpl::updateFirstSystemIndent()
{
    if (m_firstSystemMarginMM >= 0) {
        m_firstSystemIndent = millimetersToPixels(m_firstSystemMarginMM, 0).width();
        return;
    }
    const KVScoreSystem first(this, m_scoreView, m_staffEntries, false, 0, 0, -1, -1);
    m_firstSystemIndent = first.firstSystemNamesIndent();
}

// Adds up the natural widths of a group's bars. Two bars with contents of 100 and 120 and a start
// part of 40 each, without signature change, take 260 when they open a system and 220 otherwise.
// Bars not measured yet add nothing.
int KVRendererImpl::naturalGroupWidth(const BarGroup& group, bool opensSystem) const
{
    const kv::ScoreModel* model = modelOf(m_scoreView);
    int width = 0;
    for (int bar = group.firstBar; bar <= group.lastBar && bar < m_barMeasures.size(); ++bar) {
        // Hidden bars take no room, so a multirest is as wide as its first bar, however many bars
        // it stands for.
        if (isBarHiddenInMultiRest(bar))
            continue;
        const BarMeasure& m = m_barMeasures[bar];
        width += m.contentWidth;
        // Clef, key and time stand at the start of a system and where they change.
        if ((opensSystem && bar == group.firstBar) || m.signatureChange)
            width += m.startPartWidth;
        if (m_codaSplit && model && model->masterTrack()->barHasCoda(bar))
            width += millimetersToPixels(int(m_codaSplitWidth), 0).width();
    }
    return width;
}

// Returns the index of the last group that goes on a system beginning with group first. That group
// is taken even if it is too wide by itself, so callers always move forward. A limit of zero or
// more keeps the search below that group, which serves layouts whose later groups are not measured
// yet.
int KVRendererImpl::lastGroupThatFits(const QVector<BarGroup>& groups, int first, int indent,
                                      int limit, std::optional<int> fill) const
{
    const int available = fill.value_or(m_firstPageContentRect.width() - m_placementMargin);
    const int end = limit < 0 ? int(groups.size()) : std::min(limit, int(groups.size()));
    int running = indent + naturalGroupWidth(groups[first], true);
    int last = first;
    while (last + 1 < end) {
        const int width = naturalGroupWidth(groups[last + 1], false);
        // A width equal to the room no longer fits. With 1000 available, an indent of 50 and
        // groups of 400, 300 and 250, the sums are 450, 750 and 1000, so the system ends with the
        // second group.
        if (running + width >= available)
            break;
        running += width;
        ++last;
    }
    return last;
}

// The screen modes have no page height to respect, so their ranges stay whole.
void KVRendererImpl::splitTallSystems()
{
    if (m_displayMode != PageDisplay)
        return;
    m_systemRanges = splitTallRanges(m_systemRanges);
}

// Ranges are placed on pages in reading order. A range that fits the room left is placed
// whole; one that fits an empty page starts the next page; a taller one is cut between tracks,
// its first staves following on the room left. A cut made before for the same range, room and
// page parity is replayed. Measuring systems made on the way are kept for the live systems.
class KVRendererImpl::TallRangeSplit
{
public:
    // Goes on from where `state` stands, appending the pieces to `result`.
    TallRangeSplit(KVRendererImpl& renderer, TallSplit& state, QVector<SystemRange>& result)
        : m_r(renderer), m_result(result), m_avail(state.avail), m_pages(state.pages),
          m_onPage(state.onPage), m_state(state)
    {
    }

    // Finds the place for one range and appends it whole or in pieces. Each object serves a single
    // range, because the bounds and spare probes below belong to it. With 300 left under other
    // systems and pages of 900, a range 400 high goes to the next page, while one 1200 high is
    // cut. The loop ends because on an empty page cut() always succeeds.
    void placeRange(const SystemRange& range)
    {
        m_range = &range;
        for (int bar = range.firstBar; bar <= range.lastBar && bar < m_r.m_barMeasures.size();
             ++bar) {
            m_lower = std::max(m_lower, m_r.m_barMeasures[bar].height);
            m_upper += m_r.m_barMeasures[bar].height;
        }
        for (;;) {
            const int extra = separatorAbove();
            const int h = heightWithin(m_avail - extra) + extra;
            if (h < m_avail) {
                m_result.append(range);
                if (m_whole)
                    m_r.m_splitProbes.push_back(std::move(m_whole));
                ++m_onPage;
                m_avail -= h;
                return;
            }
            // A system that fits an empty page starts the next one; a taller one is cut
            // anyway, and its first staves follow on the room left here, so that pages fill in
            // reading order.
            if (m_onPage > 0 && heightWithin(pageHeight(m_pages + 1)) < pageHeight(m_pages + 1)) {
                newPage();
                continue;
            }
            if (replayKeptCut())
                return;
            // Kept under its staff bounds, so that cut() finds it when it asks for the same
            // staves, instead of building that system again.
            if (m_whole)
                m_spare[{range.firstStaff, range.lastStaff}] = std::move(m_whole);
            if (cut())
                return;
            newPage();
        }
    }

private:
    using Probe = std::unique_ptr<KVScoreSystem>;

    // Moves to an empty page. m_pages has to be raised first, since the height depends on the new
    // page's number.
    void newPage()
    {
        ++m_pages;
        m_avail = pageHeight(m_pages);
        m_onPage = 0;
    }

    // Pages count from 0, so page 1 is the second page and takes the even height. Page 0 has a
    // height of its own.
    int pageHeight(int page) const
    {
        return page == 0       ? m_state.firstHeight
               : page % 2 == 1 ? m_state.evenHeight
                               : m_state.oddHeight;
    }

    // The separator sign's room over a system that is not the first on its page.
    int separatorAbove() const
    {
        return m_r.m_useSystemSignSeparator && m_onPage > 0 ? m_state.separator : 0;
    }

    // A measuring system of the range's bars over some of its staves: one kept from an earlier
    // attempt on this range, else a new one.
    Probe probeOf(int first, int last)
    {
        const auto found = m_spare.find({first, last});
        if (found != m_spare.end()) {
            // The probe is moved out and its entry erased, so it has one owner at a time; a caller
            // that gives it up must put it back.
            Probe kept = std::move(found->second);
            m_spare.erase(found);
            return kept;
        }
        const SystemRange& range = *m_range;
        auto system =
            std::make_unique<KVScoreSystem>(&m_r, m_r.m_scoreView, m_r.m_staffEntries, false,
                                            range.firstBar, range.lastBar, first, last);
        system->compute(m_r.measuredBars({range.firstBar, range.lastBar, first, last}));
        return system;
    }

    // The whole range's height as far as room needs to know it. Its bars measured alone give
    // a lower bound (the tallest of them) and an upper one (all of them one under the other):
    // over many staves each bar may be tallest on other staves, so the system grows past its
    // tallest bar. Where the bounds leave it open whether the range fits, a measuring system of
    // the range says, and is kept for the live system.
    int heightWithin(int room)
    {
        if (m_measured >= 0)
            return m_measured;
        // Either way the lower bound answers the question. For bars 200 and 250 high the bounds
        // are 250 and 450: a room of 500 fits and one of 240 does not, both without measuring,
        // while a room of 400 needs a measuring system.
        if (m_upper < room || m_lower >= room)
            return m_lower;
        const SystemRange& range = *m_range;
        const auto kept =
            std::find_if(m_r.m_rangeHeights.begin(), m_r.m_rangeHeights.end(),
                         [&](const std::pair<SystemRange, int>& r) { return r.first == range; });
        if (kept != m_r.m_rangeHeights.end()) {
            // A height remembered from an earlier split spares the probe, so m_whole stays null
            // and newSystem later builds the system itself.
            m_measured = kept->second;
        } else {
            m_whole = probeOf(range.firstStaff, range.lastStaff);
            m_measured = m_whole->size().height();
            m_r.m_rangeHeights.emplace_back(range, m_measured);
        }
        return m_measured;
    }

    // Places the pieces of a cut made before for this range in the same room.
    bool replayKeptCut()
    {
        const auto kept =
            std::find_if(m_r.m_tallCuts.begin(), m_r.m_tallCuts.end(), [&](const TallCut& c) {
                // The parity stands for the heights of the pages that follow: a cut begun on page
                // 0 and one begun on page 2 both go on to an even page, then an odd one. The
                // height compared is the room left at the start of the cut.
                return c.range == *m_range && c.height == m_avail &&
                       c.pagesBefore % 2 == m_pages % 2;
            });
        if (kept == m_r.m_tallCuts.end())
            return false;
        // A new page comes between two pieces and not after the last, whose page may still have
        // room.
        for (int i = 0; i < kept->pieces.size(); ++i) {
            m_result.append(kept->pieces[i]);
            if (i + 1 < kept->pieces.size())
                newPage();
        }
        m_onPage = 1;
        m_avail = kept->remaining;
        return true;
    }

    // Cuts the range between tracks, never inside a track's staves, into pieces that fill the
    // room left and then whole pages. The probe of the staves gathered so far is kept for the
    // live system of the piece. False when too little fits in the room left: the cut starts
    // on the next page.
    bool cut()
    {
        const SystemRange& range = *m_range;
        const int cutFrom = int(m_result.size());
        const int cutHeight = m_avail;
        const int cutPages = m_pages;
        int accFirst = range.firstStaff;
        int accLast = -1;
        Probe fitting;
        // A piece in the room left under other systems takes two tracks at least: one staff
        // alone at a page's foot would read as a system of its own.
        const bool underOthers = m_onPage > 0;
        int tracks = 0;
        int s = range.firstStaff;
        // Adds one track at a time to the piece being gathered. accLast below accFirst means that
        // the piece is still empty.
        while (s <= range.lastStaff) {
            int groupLast = s;
            while (groupLast + 1 <= range.lastStaff &&
                   m_r.m_staffEntries[groupLast + 1].trackIndex == m_r.m_staffEntries[s].trackIndex)
                ++groupLast;
            // The first track on an empty page is taken without measuring. Even a track taller
            // than the page is placed there, which keeps the cut from going round for ever.
            if (accLast >= accFirst || m_onPage > 0) {
                Probe measured = probeOf(accFirst, groupLast);
                if (measured->size().height() + separatorAbove() >= m_avail) {
                    // Too little fits under the other systems. No piece has been appended at this
                    // point, so placeRange can open a page and start the cut over.
                    if (accLast < accFirst ||
                        (underOthers && m_result.size() == cutFrom && tracks < 2)) {
                        // Both probes go back to the spares, since the new attempt may ask for the
                        // same staves.
                        m_spare[{accFirst, groupLast}] = std::move(measured);
                        if (fitting)
                            m_spare[{accFirst, accLast}] = std::move(fitting);
                        return false;
                    }
                    // The piece closes before the track that did not fit. s is left where it is,
                    // so the same track is tried again as the first one on the new page.
                    m_result.append({range.firstBar, range.lastBar, accFirst, accLast});
                    if (fitting)
                        m_r.m_splitProbes.push_back(std::move(fitting));
                    newPage();
                    accFirst = s;
                    accLast = -1;
                    tracks = 0;
                    continue;
                }
                fitting = std::move(measured);
            }
            accLast = groupLast;
            s = groupLast + 1;
            ++tracks;
        }
        m_result.append({range.firstBar, range.lastBar, accFirst, range.lastStaff});
        // What the last piece leaves of its page for the next system.
        if (!fitting)
            fitting = probeOf(accFirst, range.lastStaff);
        // The separator is counted before m_onPage is set to 1, as only a piece under other
        // systems has one above it. When a single track is taller than its page, m_avail drops to
        // zero or below and the next range moves on to a new page.
        m_avail -= fitting->size().height() + separatorAbove();
        m_onPage = 1;
        m_r.m_splitProbes.push_back(std::move(fitting));
        // Remembered with the room and page it started from, so that a later split can replay it
        // while these bars are unchanged.
        m_r.m_tallCuts.push_back({range, cutHeight, cutPages, m_result.mid(cutFrom), m_avail});
        return true;
    }

    KVRendererImpl& m_r;
    QVector<SystemRange>& m_result;
    // The split's place, a reference to each of the state's fields.
    int& m_avail;
    int& m_pages;
    int& m_onPage;
    const TallSplit& m_state;
    // The range being placed, its bounds and the probes made for it.
    const SystemRange* m_range = nullptr;
    // Bounds of the range's height, built up from its bars measured alone.
    int m_lower = 0;
    int m_upper = 0;
    // The exact height, or -1 until it is needed. Once known it answers for any room.
    int m_measured = -1;
    Probe m_whole;
    // Unused probes by first and last staff. Those still here when the range is placed are
    // destroyed with this object.
    std::map<std::pair<int, int>, Probe> m_spare;
};

// Splits a finished list in one go. The state is carried from range to range, so the result
// depends on their order. The sliced layout uses the same two steps but keeps its state between
// calls.
QVector<SystemRange> KVRendererImpl::splitTallRanges(const QVector<SystemRange>& ranges)
{
    TallSplit split;
    beginTallSplit(split);
    QVector<SystemRange> result;
    for (const SystemRange& range : ranges)
        splitTallRange(split, range, result);
    return result;
}

void KVRendererImpl::beginTallSplit(TallSplit& split)
{
    // Probes left from an earlier split must not be taken for systems of this one.
    m_splitProbes.clear();
    // Laid out first, because the page heights are read from the content areas right after it.
    layoutHeaderAndFooter();
    split = TallSplit{};
    split.firstHeight = m_firstPageContentRect.height();
    split.evenHeight = m_evenPageContentRect.height();
    split.oddHeight = m_oddPageContentRect.height();
    split.avail = split.firstHeight;
    split.separator = systemGap();
}

// Places one range where the split stands and moves the split on. Probes that became pieces stay
// in m_splitProbes until newSystem takes them or they are cleared.
void KVRendererImpl::splitTallRange(TallSplit& split, const SystemRange& range,
                                    QVector<SystemRange>& result)
{
    TallRangeSplit(*this, split, result).placeRange(range);
}

// Works out the ranges for the current display mode, but builds no live systems. Bars, content
// areas and the first indent must be up to date, since both filling by width and the repair read
// them.
void KVRendererImpl::computeSystemRanges()
{
    m_systemRanges.clear();
    // This may rewrite the stored counts, which the last branch below then reads.
    repairStoredLayout();
    const int bars = barCount();
    if (m_displayMode == HorizontalScreenDisplay) {
        if (bars > 0)
            m_systemRanges.append({0, bars - 1, 0, int(m_staffEntries.size()) - 1});
    } else if (m_displayMode == VerticalScreenDisplay || (m_renderFlags & RenderNaturalBarWidths)) {
        m_systemRanges = buildSystemRanges(true, 0);
    } else {
        m_systemRanges = buildSystemRanges(false, 0);
    }
    splitTallSystems();
}

// The score's own number serves a multitrack view, the number of the first shown track any other.
// Without a model or a track the answer is 4.
int KVRendererImpl::defaultBarCountBySystem() const
{
    const kv::ScoreModel* model = modelOf(m_scoreView);
    if (!model)
        return 4;
    if (m_scoreView->isMultiTrack())
        return model->fullScoreDefaultBarCountBySystem();
    const kv::Track* track =
        m_staffEntries.isEmpty() ? nullptr : model->track(m_staffEntries.first().trackIndex);
    return track ? track->defaultBarCountBySystem() : 4;
}

// Same choice of source as defaultBarCountBySystem. An empty list means that nothing is stored, or
// that there is no model or track to ask.
QList<int> KVRendererImpl::storedSystemsLayout() const
{
    const kv::ScoreModel* model = modelOf(m_scoreView);
    if (!model)
        return {};
    if (m_scoreView->isMultiTrack())
        return model->fullScoreSystemsLayout();
    const kv::Track* track =
        m_staffEntries.isEmpty() ? nullptr : model->track(m_staffEntries.first().trackIndex);
    return track ? track->systemsLayout() : QList<int>();
}

// Stores the counts where storedSystemsLayout reads them. Layouts that the renderer fills in by
// itself pass undoable as false, so that they do not become steps for the user to undo.
void KVRendererImpl::setSystemsLayout(const QList<int>& counts, bool undoable)
{
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score)
        return;
    if (m_scoreView->isMultiTrack()) {
        if (undoable)
            score->setFullScoreSystemsLayout(counts);
        else
            score->setFullScoreSystemsLayoutNotUndoable(counts);
        return;
    }
    kv::Track* track = m_staffEntries.isEmpty()
                           ? nullptr
                           : score->modelPrivate()->track(m_staffEntries.first().trackIndex);
    if (!track)
        return;
    if (undoable)
        score->setTrackSystemsLayout(track, counts);
    else
        score->setTrackSystemsLayoutNotUndoable(track, counts);
}

// Hands the counts and the attribute reset to the score in one call. A bar range that is reversed
// or reaches outside the score is refused and nothing is written.
void KVRendererImpl::setSystemsLayoutAndResetAttributes(const QList<int>& counts, int firstBar,
                                                        int lastBar)
{
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score || firstBar < 0 || lastBar < firstBar || lastBar >= barCount())
        return;
    if (m_scoreView->isMultiTrack()) {
        score->setFullScoreSystemsLayoutAndResetAttributes(counts, firstBar, lastBar);
        return;
    }
    if (kv::Track* track = m_staffEntries.isEmpty()
                               ? nullptr
                               : score->modelPrivate()->track(m_staffEntries.first().trackIndex))
        score->setTrackSystemsLayoutAndResetAttributes(track, counts, firstBar, lastBar);
}

// Translates a live system into its place in the stored counts. The pieces of a range cut between
// tracks share one count, so only a piece that starts at staff 0 moves the index on. Two pieces of
// the first range both give 0 and the next range gives 1. An unknown system gives -1.
int KVRendererImpl::layoutIndexOfSystem(const KVScoreSystem* system) const
{
    int index = -1;
    for (const KVScoreSystem* s : m_systems) {
        if (s->firstStaff() == 0)
            ++index;
        if (s == system)
            return index;
    }
    return -1;
}

// Removes the stored ratios from the bars given, both ends included. The attribute chosen must
// match the one placeFixedBarCounts writes for the same kind of view. An empty range does nothing.
void KVRendererImpl::unsetWidthRatios(int firstBar, int lastBar, bool undoable)
{
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score || m_staffEntries.isEmpty() || firstBar > lastBar)
        return;
    const kv::ScoreModelRange range(m_staffEntries.first().trackIndex, 0, firstBar, lastBar);
    if (m_scoreView->isMultiTrack()) {
        if (undoable)
            score->unsetMasterBarAttribute(MasterBarWidthRatio, range);
        else
            score->unsetMasterBarAttributeNotUndoable(MasterBarWidthRatio, range);
    } else if (undoable) {
        score->unsetBarAttribute(BarWidthRatio, range);
    } else {
        score->unsetBarAttributeNotUndoable(BarWidthRatio, range);
    }
}

// Lays out again by width from a bar on and keeps the systems before it. The bar must open a
// group, otherwise no ranges come back and the list ends there. Ratios from that bar on are
// dropped, since they belonged to the old division into systems.
void KVRendererImpl::resetLayoutFromBar(int bar, bool undoable)
{
    if (!m_scoreView)
        return;
    QList<int> counts;
    int sum = 0;
    for (int n : storedSystemsLayout()) {
        if (sum >= bar)
            break;
        // The system holding the bar is shortened to end just before it. Counts 4, 4, 4 and bar 6
        // leave 4, 2, and the new counts follow.
        if (sum + n > bar)
            n = bar - sum;
        counts.append(n);
        sum += n;
    }
    for (const SystemRange& range : buildSystemRanges(true, bar))
        counts.append(range.lastBar - range.firstBar + 1);
    setSystemsLayout(counts, undoable);
    unsetWidthRatios(bar, barCount() - 1, undoable);
}

// The widths of all bars decide both the counts and the ratios, so they are measured first.
// layoutStep, which has them measured already, calls placeFixedBarCounts directly.
void KVRendererImpl::applyFixedBarCountLayout(int fromBar, int groupsPerSystem, bool undoable)
{
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score || m_staffEntries.isEmpty())
        return;
    remeasureAllBars();
    placeFixedBarCounts(fromBar, groupsPerSystem, undoable);
}

// Divides the bars into systems of a fixed number of groups and stores the counts together with a
// width ratio for each bar. It reads m_barMeasures and m_firstSystemIndent, so both must be
// current. A number below 1 is treated as 1.
void KVRendererImpl::placeFixedBarCounts(int fromBar, int groupsPerSystem, bool undoable)
{
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score || m_staffEntries.isEmpty())
        return;
    groupsPerSystem = std::max(1, groupsPerSystem);
    const QVector<BarGroup> groups = barGroups();
    const QList<int> stored = storedSystemsLayout();
    QList<int> counts;
    // Keep the systems that end before the group holding fromBar.
    int g = 0;
    int bar = 0;
    for (int n : stored) {
        if (bar + n > fromBar)
            break;
        counts.append(n);
        bar += n;
        while (g < groups.size() && groups[g].lastBar < bar)
            ++g;
    }
    while (g < groups.size() && groups[g].lastBar < fromBar)
        ++g;
    // Moved back to the start of its group, so that the ratios begin at the same bar as the first
    // new count.
    if (g < groups.size())
        fromBar = groups[g].firstBar;
    std::vector<utils::Variant> ratios;
    const int indent = m_firstSystemIndent;
    while (g < groups.size()) {
        const int first = groups[g].firstBar;
        // Fewer groups where they do not fit at their natural widths: a system never squeezes
        // its beats onto each other.
        const int lastGroup = std::min({int(groups.size()) - 1, g + groupsPerSystem - 1,
                                        lastGroupThatFits(groups, g, first == 0 ? indent : 0)});
        const int last = groups[lastGroup].lastBar;
        counts.append(last - first + 1);
        auto widthOf = [this](int b) {
            if (b >= m_barMeasures.size())
                return 0;
            const BarMeasure& m = m_barMeasures[b];
            return m.contentWidth + (m.signatureChange ? m.startPartWidth : 0);
        };
        int total = 0;
        for (int b = first; b <= last; ++b)
            total += widthOf(b);
        // The ratios of one system add up to 1: widths of 100, 200 and 100 give 0.25, 0.5 and
        // 0.25. If all widths are 0, each bar gets 1.0, which avoids dividing by zero.
        for (int b = first; b <= last; ++b)
            ratios.emplace_back(total == 0 ? 1.0 : double(widthOf(b)) / total);
        g = lastGroup + 1;
    }
    setSystemsLayout(counts, undoable);
    const int bars = barCount();
    // There is one ratio for each bar from fromBar to the last, in order, which is what the range
    // below spans. With no groups left to place there is nothing to store.
    if (ratios.empty() || fromBar >= bars)
        return;
    const kv::ScoreModelRange range(m_staffEntries.first().trackIndex, 0, fromBar, bars - 1);
    if (m_scoreView->isMultiTrack()) {
        if (undoable)
            score->setMasterBarAttributes(MasterBarWidthRatio, ratios, range);
        else
            score->setMasterBarAttributesNotUndoable(MasterBarWidthRatio, ratios, range);
    } else if (undoable) {
        score->setBarAttributes(BarWidthRatio, ratios, range);
    } else {
        score->setBarAttributesNotUndoable(BarWidthRatio, ratios, range);
    }
}

// Writes to the model directly instead of through the score. The staff entries must not be empty,
// which holds for a repair of kind Counts, as storedLayoutRepair returns before that without them.
void KVRendererImpl::writeRepairedLayout(const QList<int>& counts)
{
    kv::ScoreModel* model = modelOf(m_scoreView);
    if (!model)
        return;
    if (m_scoreView->isMultiTrack()) {
        model->setFullScoreSystemsLayout(counts);
    } else if (kv::Track* track = model->track(m_staffEntries.first().trackIndex)) {
        track->setSystemsLayout(counts);
    }
}

// Decides what the stored counts need and writes nothing, so that beginFullLayout can put off
// repairs that require measured bars. Counts carries the corrected list, Automatic asks for
// filling by width, and FixedCount for a set number of groups per system.
StoredLayoutRepair KVRendererImpl::storedLayoutRepair() const
{
    StoredLayoutRepair repair;
    const kv::ScoreModel* model = modelOf(m_scoreView);
    if (!model || m_staffEntries.isEmpty() || (m_renderFlags & RenderNaturalBarWidths))
        return repair;
    QList<int> counts = storedSystemsLayout();
    const int defaultCount = std::max(1, defaultBarCountBySystem());
    const int bars = barCount();
    // A count below 1 cannot describe a system: the stored list is not used.
    const bool invalid = std::any_of(counts.begin(), counts.end(), [](int n) { return n < 1; });
    if (invalid) {
        repair.kind = StoredLayoutRepair::Automatic;
        return repair;
    }
    // Nothing stored: a score with music is filled by width, while one of empty bars gets equal
    // systems, as its bars offer no content to space by.
    if (counts.isEmpty()) {
        bool music = false;
        for (int bar = 0; bar < bars && !music; ++bar) {
            for (const StaffViewEntry& entry : m_staffEntries) {
                const kv::Track* track = model->track(entry.trackIndex);
                const kv::Bar* b = track ? track->bar(bar, entry.staffIndex) : nullptr;
                if (b && !b->isEmptyOrFullOfRests()) {
                    music = true;
                    break;
                }
            }
        }
        if (music) {
            repair.kind = StoredLayoutRepair::Automatic;
            return repair;
        }
        // The bar count per system is kept under the renderer's own application name.
        QSettings settings(OrganisationName, QStringLiteral("Korvalin 6"));
        const int perSystem = intSetting(settings, QStringLiteral("SystemBarCount"), 3, 1, INT_MAX);
        repair.kind = StoredLayoutRepair::FixedCount;
        repair.perSystem = perSystem;
        return repair;
    }
    int sum = 0;
    for (int n : counts)
        sum += n;
    if (sum < bars) {
        int missing = bars - sum;
        // A single bar added at the end fills up a last system shorter than the one before it, or
        // else starts a new one. Counts 4, 3 become 4, 4, and counts 4, 4 become 4, 4, 1.
        if (missing == 1 && counts.size() >= 2) {
            if (counts.last() < counts[counts.size() - 2])
                ++counts.last();
            else
                counts.append(1);
        } else {
            // More missing bars first fill the last system up to the default, then add systems.
            // With a default of 4, counts 4, 2 and 7 bars missing, the list becomes 4, 4, 4, 1.
            while (missing > 0) {
                if (counts.isEmpty())
                    counts.append(0);
                const int d = defaultCount - counts.last();
                if (d >= 1) {
                    const int add = std::min(d, missing);
                    counts.last() += add;
                    missing -= add;
                } else {
                    const int add = std::min(missing, defaultCount);
                    counts.append(add);
                    missing -= add;
                }
            }
        }
    } else if (sum > bars) {
        int excess = sum - bars;
        // Bars too many are taken from the end, and a system left with none is removed. Counts 4,
        // 4, 4 for 6 bars become 4, 2.
        while (excess > 0 && !counts.isEmpty()) {
            const int cut = std::min(counts.last(), excess);
            counts.last() -= cut;
            excess -= cut;
            if (counts.last() == 0)
                counts.removeLast();
        }
    }
    // The sum is still that of the list as stored, so this tells whether the list was changed
    // above.
    if (sum != bars) {
        repair.kind = StoredLayoutRepair::Counts;
        repair.counts = counts;
    }
    return repair;
}

// Carries out the repair at once, for rebuilds that have their bars measured. The flag stays
// raised over all the writes made here.
void KVRendererImpl::repairStoredLayout()
{
    const auto repairing = raise(m_repairingLayout);
    const StoredLayoutRepair repair = storedLayoutRepair();
    switch (repair.kind) {
    case StoredLayoutRepair::None:
        break;
    case StoredLayoutRepair::Counts:
        writeRepairedLayout(repair.counts);
        break;
    case StoredLayoutRepair::Automatic:
        resetLayoutFromBar(0, false);
        break;
    case StoredLayoutRepair::FixedCount:
        applyFixedBarCountLayout(0, repair.perSystem, false);
        unsetLastSystemWidthRatios();
        break;
    }
}

// The last stored count says how many bars to go back from the end: with 10 bars and a last count
// of 2, bars 8 and 9 lose their ratios. The new counts must therefore be stored before this is
// called.
void KVRendererImpl::unsetLastSystemWidthRatios()
{
    const QList<int> stored = storedSystemsLayout();
    const int bars = barCount();
    if (!stored.isEmpty())
        unsetWidthRatios(std::max(0, bars - stored.last()), bars - 1, false);
}

// Returns a live system for the range, owned by the caller, who puts it in m_systems and so takes
// on deleting it. A probe from the split with exactly the same bars and staves is turned live,
// which saves computing the system twice.
KVScoreSystem* KVRendererImpl::newSystem(const SystemRange& range)
{
    for (auto it = m_splitProbes.begin(); it != m_splitProbes.end(); ++it) {
        KVScoreSystem* probe = it->get();
        if (probe->firstBar() == range.firstBar && probe->lastBar() == range.lastBar &&
            probe->firstStaff() == range.firstStaff && probe->lastStaff() == range.lastStaff) {
            // Released before the entry is erased, or erasing it would destroy the system being
            // returned.
            it->release();
            m_splitProbes.erase(it);
            probe->makeLive();
            return probe;
        }
    }
    auto* system = new KVScoreSystem(this, m_scoreView, m_staffEntries, true, range.firstBar,
                                     range.lastBar, range.firstStaff, range.lastStaff);
    system->compute(measuredBars(range));
    return system;
}

// Gives one entry per bar of the range, null where the bar has to be computed afresh, or an empty
// list when no measure can be reused. The pointers lead into m_barMeasures, so they must not be
// used after that list changes.
std::vector<const BarMeasure*> KVRendererImpl::measuredBars(const SystemRange& range) const
{
    std::vector<const BarMeasure*> measured;
    // Bars are measured over every staff entry: a system over fewer spaces its beats by its own
    // staves.
    if (range.firstStaff != 0 || range.lastStaff != int(m_staffEntries.size()) - 1)
        return measured;
    for (int bar = range.firstBar; bar <= range.lastBar; ++bar) {
        // After updateBarRange only the bars it has just measured carry the current pass; the
        // others come out null here.
        const bool current =
            bar >= 0 && bar < m_barMeasures.size() && m_barMeasures[bar].layoutPass == m_layoutPass;
        measured.push_back(current ? &m_barMeasures[bar] : nullptr);
    }
    return measured;
}

// Replaces all systems. With remeasure false the old widths still decide the ranges, but the
// raised pass number makes each system compute its bars anew.
void KVRendererImpl::rebuildSystems(bool remeasure)
{
    if (!m_scoreView)
        return;
    // The bars not measured yet are measured first.
    if (m_progress)
        finishLayout();
    const auto buildingAll = raise(m_buildingAllSystems);
    // Raised before measuring, so that the measures taken below carry the new number and can be
    // reused.
    ++m_layoutPass;
    // Cuts and heights belong to the previous layout and are dropped whole, together with the bar
    // count they were made for.
    m_tallCuts.clear();
    m_rangeHeights.clear();
    m_tallCutsBarCount = barCount();
    m_backBufferValid = false;
    computeContentAreas();
    if (remeasure)
        remeasureAllBars();
    updateFirstSystemIndent();
    computeSystemRanges();
    // The old systems go only after the new ranges are known, and before the new systems are added
    // to the same list.
    deleteSystems();
    if (!m_barMeasures.isEmpty()) {
        for (const SystemRange& range : m_systemRanges)
            m_systems.push_back(newSystem(range));
    }
    m_splitProbes.clear();
    m_systemsBuilt = int(m_systems.size());
    layoutPages();
    selectNoteUnderCursor();
}

void KVRendererImpl::relayoutSystems()
{
    rebuildSystems(false);
}

// Starts a full layout and completes it before returning. In a score without staves or bars the
// first call does everything and leaves no progress, and the second returns at once.
void KVRendererImpl::updateAll()
{
    if (!m_scoreView)
        return;
    beginFullLayout();
    finishLayout();
}

void KVRendererImpl::updateAllUnlessBlocked()
{
    if (!m_updatesBlocked)
        updateAll();
}

// Forgets the cuts and heights of ranges that touch the bars given. Ranges beside them stay, and
// their cuts can be replayed.
void KVRendererImpl::dropTallCuts(int first, int last)
{
    if (barCount() != m_tallCutsBarCount) {
        m_tallCutsBarCount = barCount();
        // With bars added or removed, the numbers after first no longer mean the same bars, so
        // everything from there on is dropped.
        last = INT_MAX;
    }
    std::erase_if(m_tallCuts, [&](const TallCut& c) {
        return c.range.lastBar >= first && c.range.firstBar <= last;
    });
    std::erase_if(m_rangeHeights, [&](const std::pair<SystemRange, int>& r) {
        return r.first.lastBar >= first && r.first.firstBar <= last;
    });
}

// Brings the layout up to date after a change in some bars, keeping systems at both ends whose
// ranges did not change. A last of -1 means the single bar first. The caller schedules the
// repaint.
void KVRendererImpl::updateBarRange(int first, int last)
{
    if (!m_scoreView)
        return;
    // A bar's systems and its neighbours' are known once the layout under way is complete.
    if (m_progress)
        finishLayout();
    // With at most one system there is nothing to keep, so a full layout is made instead.
    if (m_systemRanges.size() <= 1) {
        updateAll();
        return;
    }
    if (last == -1)
        last = first;
    ++m_layoutPass;
    for (KVScoreSystem* system : m_systems) {
        const bool before = system->firstBar() <= first - 1 && first - 1 <= system->lastBar();
        const bool after = system->firstBar() <= last + 1 && last + 1 <= system->lastBar();
        if (before || after)
            clearSystemCache(system);
    }
    // j is the first old range that begins at or after the changed bars, the starting point for
    // finding where rebuilding begins.
    int j = 0;
    while (j < m_systemRanges.size() && m_systemRanges[j].firstBar < first)
        ++j;
    // Three steps keep the list free of gaps: known bars are replaced, then new ones appended.
    // With 10 measures, changed bars 8 to 11 and a score of 14 bars, they measure 8-9, 10-11 and
    // 12-13.
    measureBars(first, std::min(last, int(m_barMeasures.size()) - 1));
    if (m_barMeasures.size() <= last)
        measureBars(int(m_barMeasures.size()), last);
    measureBars(int(m_barMeasures.size()), barCount() - 1);

    // Dropped before the ranges are computed, since the split would otherwise replay cuts made for
    // the old content.
    dropTallCuts(first, last);
    const QVector<SystemRange> oldRanges = m_systemRanges;
    updateFirstSystemIndent();
    computeSystemRanges();
    const QVector<SystemRange>& newRanges = m_systemRanges;

    // The unchanged tail: old and new ranges equal from the end, all after the change.
    int oldTail = int(oldRanges.size());
    int newTail = int(newRanges.size());
    // Compared from the end because the number of systems may differ between the old and the new
    // list, which shifts the index of the same system.
    while (oldTail > 0 && newTail > 0 && oldRanges[oldTail - 1].firstBar > last &&
           oldRanges[oldTail - 1] == newRanges[newTail - 1]) {
        --oldTail;
        --newTail;
    }
    // Steps back to the range that holds the first changed bar. With ranges 0-3, 4-7, 8-11 and
    // 12-15 and a change in bar 5, j is 2 and n becomes 1; the tail begins at 2, so just one
    // system is built.
    int n = std::min(j, int(newRanges.size()) - 1);
    while (n > 0 && newRanges[n].firstBar > first)
        --n;
    n = std::max(0, std::min(n, newTail));
    // Systems before n stay as long as their ranges are unchanged too.
    int keep = 0;
    while (keep < n && keep < int(m_systems.size()) && keep < oldRanges.size() &&
           oldRanges[keep] == newRanges[keep])
        ++keep;

    // The new list is put together from kept systems, new ones and the old tail, in reading order.
    // m_systems stays as it was until the list is complete.
    std::vector<KVScoreSystem*> systems;
    systems.reserve(size_t(newRanges.size()));
    for (int i = 0; i < keep; ++i)
        systems.push_back(m_systems[size_t(i)]);
    int built = 0;
    for (int i = keep; i < newTail; ++i) {
        systems.push_back(newSystem(newRanges[i]));
        ++built;
    }
    m_splitProbes.clear();
    const int oldCount = int(m_systems.size());
    for (int i = oldTail; i < oldCount; ++i)
        systems.push_back(m_systems[size_t(i)]);
    // These old systems are in neither kept part. Their caches are cleared while the pointers are
    // still valid, then they are deleted.
    for (int i = keep; i < oldTail && i < oldCount; ++i) {
        clearSystemCache(m_systems[size_t(i)]);
        delete m_systems[size_t(i)];
    }
    m_systems = std::move(systems);
    // Counts the systems made in this update, not those on the page.
    m_systemsBuilt = built;
    m_backBufferValid = false;
    layoutPages();
    selectNoteUnderCursor();
}

void KVRendererImpl::updateBar(int bar)
{
    updateBarRange(bar, bar);
    scheduleRepaint();
}

void KVRendererImpl::updateBars(int first, int last)
{
    updateBarRange(first, last);
    scheduleRepaint();
}

// Keeps the systems and their ranges, lets each redo its vertical layout, and then places them on
// pages again, as their heights may have changed.
void KVRendererImpl::relayoutSystemsVertically()
{
    clearSystemCache();
    // The loop runs over a copy of the list, so that a change to m_systems during the calls does
    // not invalidate it.
    const std::vector<KVScoreSystem*> systems = m_systems;
    for (KVScoreSystem* system : systems)
        system->updateVerticalLayout();
    layoutPages();
    scheduleRepaint();
}

void KVRendererImpl::updateSystemPositions()
{
    for (KVScoreSystem* system : m_systems)
        system->updatePositions();
    scheduleRepaint();
}

// Runs the work for one level. A lower level includes what the higher ones do, so callers pass the
// lowest level they need. Values outside 0 to 6 only repaint.
void KVRendererImpl::applyInvalidation(int level)
{
    switch (level) {
    case 0:
        reloadSVGFont(m_svgFontPath);
        break;
    case 1:
        updateAll();
        break;
    case 2:
        relayoutSystems();
        break;
    case 3:
        relayoutSystemsVertically();
        break;
    case 4:
    case 5:
        layoutPages();
        break;
    case 6:
        updateSystemPositions();
        break;
    default:
        break;
    }
    scheduleRepaint();
}

// Checks the selected note against the cursor and can only clear it; it never picks a note.
// Nothing happens while the widget is hidden or there is no cursor.
void KVRendererImpl::selectNoteUnderCursor()
{
    if (!m_scoreView || !m_widget || !m_widget->isVisible())
        return;
    kv::ScoreCursor* cursor = m_scoreView->cursor();
    if (!cursor)
        return;
    const auto selecting = raise(m_selectingNote);
    if (!cursor->isBeatValid()) {
        // The cursor's signals are held back while the note is cleared, and the previous blocking
        // state is put back afterwards, in case a caller had already blocked them.
        const bool blocked = cursor->blockSignals(true);
        cursor->selectNote(nullptr);
        cursor->blockSignals(blocked);
        return;
    }
    // No system shows the cursor's bar and staff, so no note there can stay selected. This
    // happens, for instance, while the layout has not reached that bar.
    if (!systemOfBar(cursor->barIndex(), cursor->trackViewIndex()))
        cursor->selectNote(nullptr);
}
