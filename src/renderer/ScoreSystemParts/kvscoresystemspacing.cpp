#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/rhythmvalue.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvbeatgrouping.h"
#include "renderer/staves/kvstaffrenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>

namespace {

using utils::rational;

// Clear room between the right edge of a beat and the left edge of the next, an eighth of a
// staff space (at least a pixel), so that neighbouring heads and accidentals never touch.
int beatPadding(int space)
{
    return std::max(1, space / 8);
}

float toFloat(const rational& value)
{
    return float(value.toDouble());
}

// Merges one staff renderer's report into an offset's record.
void mergeExtent(OffsetSpacing& record, int left, int right, int lead)
{
    const int oldRight = record.left + record.width;
    record.left = std::min(record.left, left);
    record.lead = std::max(record.lead, lead);
    record.width = std::max(oldRight, right) - record.left;
}

// What can collide with what: the notes of one staff with the notes of the same staff, the
// syllables under one staff with the syllables under it, chord names with chord names. A
// syllable under one staff never meets a note of another staff (nor a note head of its own
// staff, above it), so beats are kept apart lane by lane, not by the ink of every staff at once.
struct LaneExtent
{
    int left = 0;
    int right = 0;
    int lead = 0;
};

enum : int
{
    ChordNameLane = -1,
    NotesLane = 0,
    LyricsLane = 1,
    DynamicsLane = 2,
    LanesPerStaff = 3,
};

using OffsetLanes = std::map<int, LaneExtent>;

void mergeLane(OffsetLanes& lanes, int lane, int left, int right, int lead)
{
    const auto [it, added] = lanes.try_emplace(lane);
    LaneExtent& extent = it->second;
    if (added) {
        extent = {left, right, lead};
        return;
    }
    extent.left = std::min(extent.left, left);
    extent.right = std::max(extent.right, right);
    extent.lead = std::max(extent.lead, lead);
}

// Where the cursor waits after the last beat of its voice in a bar, with the rhythm that
// would be inserted there.
struct InsertPoint
{
    bool exists = false;
    int track = -1;
    int voice = -1;
    rational offset;
    kv::RhythmValue rhythm;
};

InsertPoint insertPointOf(const kv::ScoreView* view, int bar)
{
    InsertPoint point;
    const kv::ScoreCursor* cursor = view ? view->cursor() : nullptr;
    if (!cursor)
        return point;
    point.rhythm = cursor->nextInsertRhythm();
    if (!cursor->isBarValid() || cursor->barIndex() != bar || cursor->isBeatValid())
        return point;
    const kv::Bar* cursorBar = cursor->bar();
    const kv::Voice* voice = cursorBar ? cursorBar->voice(cursor->voiceIndex()) : nullptr;
    if (!voice)
        return point;
    point.exists = true;
    point.track = cursor->trackIndex();
    point.voice = cursor->voiceIndex();
    point.offset = voice->totalLength();
    return point;
}

rational lengthOf(const kv::RhythmValue& rhythm)
{
    const rational length = rhythm.getLength();
    return length > rational(0) ? length : rational(1);
}

// Spacing widths of durations (quarter notes 1), in staff spaces: the shortest note of the bar
// gets its spacing width and a longer one (d / shortest) raised to the rhythm power times as
// much. Notes shorter than an eighth do not widen the longer notes of their bar: from an eighth
// on, a duration is as wide as in a bar whose shortest note is an eighth, and a shorter step
// never wider than an eighth there. Both spacing methods use it.
class DurationWidths
{
public:
    static constexpr float Eighth = 0.5f;

    DurationWidths(const rational& shortest, float stretch, float power)
        : m_shortest(toFloat(shortest)), m_unit(rhythmSpacingWidth(m_shortest) * stretch),
          m_reference(std::max(m_shortest, Eighth)),
          m_referenceUnit(rhythmSpacingWidth(m_reference) * stretch), m_power(power)
    {
    }

    void add(const rational& d)
    {
        if (d > rational(0))
            m_widths.emplace(d, natural(d));
    }
    float spaces(const rational& d) const
    {
        const auto known = m_widths.find(d);
        return known != m_widths.end() ? known->second : natural(d);
    }
    int pixels(const rational& d, int space) const { return int(float(space) * spaces(d)); }

private:
    float natural(const rational& d) const
    {
        if (d <= rational(0))
            return 0.0f;
        const float length = toFloat(d);
        if (length >= m_reference)
            return std::pow(length / m_reference, m_power) * m_referenceUnit;
        return std::min(std::pow(length / m_shortest, m_power) * m_unit, m_referenceUnit);
    }

    float m_shortest;
    float m_unit;
    float m_reference;
    float m_referenceUnit;
    float m_power;
    std::map<rational, float> m_widths;
};

// The syllables of a beat's lyrics lines, centred under it as the lyrics lanes draw them, with
// half a space on either side so that the syllables of neighbouring beats keep apart. An
// empty extent when lyrics are hidden, the score does not print them or the beat has none.
HorizontalExtent lyricsExtent(RenderContext& render, const kv::Beat& beat, bool hidden, int space)
{
    HorizontalExtent extent;
    if (hidden || !KVBeatGrouping::printsLyrics(&beat))
        return extent;
    for (int line = 0; line < kv::Beat::LyricsLines; ++line) {
        const std::string& lyrics = beat.lyrics(line);
        if (lyrics.empty())
            continue;
        const QRectF rect = render.textRect(
            Lyric, 1.0f, QString::fromUtf8(lyrics.data(), qsizetype(lyrics.size())));
        const int half = int(rect.width() * 0.5) + space / 2;
        extent.left = std::min(extent.left, -half);
        extent.right = std::max(extent.right, half);
    }
    return extent;
}

// A dynamic written in several letters ("sfz", "pppp", the score's own letters), centred under
// its beat as the dynamics band draws it, with half a space on either side so that the
// dynamics of neighbouring beats keep apart. Empty for a level's single glyph and for a beat
// without a dynamic.
HorizontalExtent writtenDynamicExtent(KVBandRenderer* dynamics, SystemContext& system,
                                      const kv::Beat& beat, int space)
{
    HorizontalExtent extent;
    if (!dynamics || beat.isGraced())
        return extent;
    int data = 0;
    if (!beat.dynamicText().empty())
        data = DynamicMarkElement::makeText(
            system.internBandText(QString::fromStdString(beat.dynamicText())));
    else if (beat.dynamicMark() != kv::Beat::PlainDynamic && beat.dynamic() != 0)
        data = DynamicMarkElement::make(beat.dynamicMark());
    if (data == 0)
        return extent;
    const auto [left, right] = dynamics->elementSpan(data);
    extent.left = left - space / 2;
    extent.right = right + space / 2;
    return extent;
}

// Room a bend leaves after its beat, in staff spaces per "System/bendMinimalWidth".
int bendFactor(int type)
{
    switch (type) {
    case 1:
    case 2:
    case 4:
        return 1;
    case 3:
    case 5:
        return 2;
    case 6:
    case 7:
        return 3;
    default:
        return 0;
    }
}

} // namespace

float rhythmSpacingWidth(float d)
{
    float base = 52.0f;
    if (d <= 0.125f)
        base = 16.5f;
    else if (d <= 0.25f)
        base = 21.0f;
    else if (d <= 0.5f)
        base = 26.0f;
    else if (d <= 1.0f)
        base = 36.0f;
    const float scaled = base * 0.87f;
    return scaled / 7.8f;
}

// The proportional spacing of one bar: every offset of every staff and voice is a beat of the
// bar's rhythm. Steps: measure the beats' ink lane by lane, widen the beats of chord names,
// then place the beats forward from the bar's start and hang grace notes backward before the
// beat they lead to.
class KVScoreSystem::ProportionalBarSpacing
{
public:
    ProportionalBarSpacing(KVScoreSystem& system, int bar, BarLayout& layout)
        : m_s(system), m_bar(bar), m_layout(layout), m_space(system.m_host->spaceSize()),
          m_halfSpace(int(float(m_space) * 0.5f)),
          m_freeLead(int(float(m_space) * (system.m_style.marginBeforeFirstNote -
                                           system.m_style.marginMinimalBeforeFirstNote))),
          m_insert(insertPointOf(system.m_scoreView, bar)),
          m_insertLength(lengthOf(m_insert.rhythm))
    {
    }

    void run(int& x)
    {
        measureBeats();
        reserveChordNames();
        if (m_insert.exists && !m_records.count(m_insert.offset)) {
            m_records[m_insert.offset] = OffsetSpacing();
            m_graceOnly[m_insert.offset] = false;
            offerShortest(m_insertLength);
        }
        std::set<rational> offsets;
        for (const auto& [offset, record] : m_records)
            offsets.insert(offset);
        if (!m_records.empty()) {
            const rational lastDuration = lastBeatDuration();
            const DurationWidths widths = durationWidths(lastDuration);
            const int end = hangGraces(placeForward(x, widths), widths, lastDuration);
            for (const auto& [offset, record] : m_records)
                m_s.m_offsetSpacings.push_back(record);
            x = end;
        }
        m_s.m_offsetSets.push_back(std::move(offsets));
    }

private:
    void offerShortest(const rational& length)
    {
        if (length > rational(0) && (!m_shortest || length < *m_shortest))
            m_shortest = length;
    }

    void measureBeats()
    {
        KVBandRenderer* dynamics = m_s.dynamicsBandRenderer();
        for (int s = 0; s < m_s.m_staves.size(); ++s) {
            const kv::Bar* b = m_s.barOf(m_s.m_firstStaff + s, m_bar);
            if (!b || b->isSimileBar())
                continue;
            KVStaffRenderer* r = m_s.staffRendererOfEntry(m_s.m_firstStaff + s);
            m_s.setCurrentStaff(s);
            if (r)
                r->prepareNotes(b);
            for (int v = 0; v < b->voiceCount(); ++v) {
                const kv::Voice* voice = b->voice(v);
                for (int i = 0; voice && i < voice->beatCount(); ++i)
                    measureBeat(s, r, dynamics, b, v, i);
            }
        }
    }

    void measureBeat(int s, KVStaffRenderer* r, KVBandRenderer* dynamics, const kv::Bar* b, int v,
                     int i)
    {
        const kv::Voice* voice = b->voice(v);
        const kv::Beat* beat = voice->beat(i);
        const rational offset = beat->drawingOffset();
        auto mark = m_graceOnly.emplace(offset, true).first;
        OffsetSpacing& record = m_records[offset];
        if (!beat->isGraced()) {
            mark->second = false;
            offerShortest(beat->rhythm().getLength());
        }
        if (!r)
            return;
        int left = 0, right = 0, lead = 0;
        rational length;
        r->beatHorizontalExtent(offset, b, v, &left, &right, &lead, &length);
        mergeExtent(record, left, right, lead);
        if (!beat->isGraced() && i > 0 && voice->beat(i - 1)->isGraced()) {
            int& reach = m_reachAfterGraces[offset];
            reach = std::max(reach, lead - left);
        }
        OffsetLanes& here = m_lanes[offset];
        mergeLane(here, s * LanesPerStaff + NotesLane, left, right, lead);
        const HorizontalExtent words =
            lyricsExtent(*m_s.m_host, *beat, m_s.m_style.hideLyrics, m_space);
        mergeExtent(record, words.left, words.right, 0);
        if (words.left != words.right)
            mergeLane(here, s * LanesPerStaff + LyricsLane, words.left, words.right, 0);
        const HorizontalExtent written = writtenDynamicExtent(dynamics, m_s, *beat, m_space);
        mergeExtent(record, written.left, written.right, 0);
        if (written.left != written.right)
            mergeLane(here, s * LanesPerStaff + DynamicsLane, written.left, written.right, 0);
        if (beat->index() == 0) {
            int& reach = m_openingReach[offset];
            reach = std::max(reach, lead - left);
            // The first beat starts at the bar's left limit; its right edge stays where the
            // reports put it, so each further staff does not push it on.
            record.width += record.left;
            record.left = 0;
            record.lead = 0;
            for (auto& [lane, extent] : here) {
                extent.left = 0;
                extent.lead = 0;
            }
        }
    }

    // The room the chord names take is what they add to the records.
    void reserveChordNames()
    {
        const std::map<rational, OffsetSpacing> before = m_records;
        m_s.reserveChordNames(m_bar, m_records);
        for (const auto& [offset, record] : m_records) {
            if (!(record == before.at(offset)))
                mergeLane(m_lanes[offset], ChordNameLane, record.left, record.left + record.width,
                          record.lead);
        }
    }

    rational lastBeatDuration() const
    {
        const rational last = m_records.rbegin()->first;
        if (m_insert.exists && last == m_insert.offset)
            return m_insertLength;
        rational duration;
        for (int s = 0; s < m_s.m_staves.size(); ++s) {
            const kv::Bar* b = m_s.barOf(m_s.m_firstStaff + s, m_bar);
            if (!b)
                continue;
            for (const kv::Beat* beat : b->findBeatAtDrawingOffset(last))
                duration = std::max(duration, beat->rhythm().getLength());
        }
        return duration;
    }

    // Each step between neighbouring beats, whichever staff or voice they belong to, is as wide
    // as a note of that duration: the law of the reference-voice spacing, so that a short note
    // in one voice widens its own beat and not the whole bar. A bar of grace notes alone offers
    // no duration: it is spaced like the insert rhythm.
    DurationWidths durationWidths(const rational& lastDuration)
    {
        DurationWidths widths(m_shortest.value_or(m_insertLength), m_s.m_host->stretchFactor(),
                              m_s.m_host->rhythmPower());
        std::optional<rational> previousBeat;
        for (const auto& [offset, record] : m_records) {
            if (m_graceOnly[offset])
                continue;
            widths.add(previousBeat ? offset - *previousBeat : offset);
            previousBeat = offset;
        }
        widths.add(lastDuration);
        return widths;
    }

    // The margin before the first note holds what reaches left of its anchor (a head, an
    // accidental, a wide fret number) down to the minimal margin; more moves the bar's beats.
    int origin(int x) const
    {
        const OffsetSpacing& first = m_records.begin()->second;
        const auto opening = m_openingReach.find(m_records.begin()->first);
        const int firstReach = std::max(first.lead - first.left,
                                        opening != m_openingReach.end() ? opening->second : 0);
        return x - first.left + std::max(0, firstReach - m_freeLead);
    }

    // Forward: the beats, from the bar's start. A beat that would touch what stands before it
    // in one of its lanes (an accidental, a wide chord, a long syllable) moves on by what it
    // lacks, and the beats after it with it: the room is made where it is needed, not in every
    // step of the bar. Answers where the last beat (or the grace notes after it) ends.
    int placeForward(int x, const DurationWidths& widths)
    {
        int runningEnd = x;
        int start = origin(x);
        int graceWidth = 0;
        const OffsetSpacing* previous = nullptr;
        rational previousOffset;
        m_namesStart = x - m_freeLead - beatPadding(m_space);
        m_laneEnds.clear();
        m_laneEnds[ChordNameLane] = m_namesStart;
        m_placed.clear();
        m_nameFrom = 0;
        for (auto& [offset, record] : m_records) {
            if (m_graceOnly[offset]) {
                graceWidth += record.lead + record.width + m_halfSpace;
                record.rhythm = OffsetSpacing::GraceBeat;
                continue;
            }
            const auto own = m_lanes.find(offset);
            const OffsetLanes* lanes =
                own != m_lanes.end() && !own->second.empty() ? &own->second : nullptr;
            const auto afterGraces = m_reachAfterGraces.find(offset);
            const int reach = std::max(record.lead - record.left,
                                       graceWidth > 0 && afterGraces != m_reachAfterGraces.end()
                                           ? afterGraces->second
                                           : 0);
            if (previous) {
                placeAfter(record, lanes, *previous,
                           widths.pixels(offset - previousOffset, m_space), graceWidth, reach);
            } else {
                start += reach + graceWidth;
                // Beats that start later than the bar (a voice that begins after rests it does
                // not write) keep the room of the time before them.
                record.x = start + (offset > rational(0) ? widths.pixels(offset, m_space) : 0);
                m_placed.emplace_back(&record, lanes);
            }
            if (lanes) {
                for (const auto& [lane, extent] : *lanes)
                    m_laneEnds[lane] = record.x + extent.right;
                if (lanes->count(ChordNameLane))
                    m_nameFrom = m_placed.size();
            }
            graceWidth = 0;
            previous = &record;
            previousOffset = offset;
            runningEnd = record.x;
        }
        if (graceWidth > 0)
            runningEnd += graceWidth + m_halfSpace;
        return runningEnd;
    }

    // Places a beat a rhythm step after the one before it, or further where one of its lanes
    // would touch the ink before it. Grace notes before the beat (graceWidth), and a position
    // without beats (the cursor's), keep clear of all the ink before them with the beat's reach
    // before its anchor.
    void placeAfter(OffsetSpacing& record, const OffsetLanes* lanes, const OffsetSpacing& previous,
                    int gap, int graceWidth, int reach)
    {
        record.rhythm = gap;
        int need = previous.x + gap;
        if (graceWidth > 0 || !lanes)
            need = std::max(need, previous.x + previous.left + previous.width + graceWidth + reach +
                                      beatPadding(m_space));
        int nameNeed = INT_MIN;
        for (const auto& [lane, extent] : lanes ? *lanes : OffsetLanes()) {
            const auto end = m_laneEnds.find(lane);
            if (end == m_laneEnds.end())
                continue;
            const int clear = end->second + extent.lead - extent.left + beatPadding(m_space);
            if (lane == ChordNameLane)
                nameNeed = clear;
            else
                need = std::max(need, clear);
        }
        record.x = need;
        m_placed.emplace_back(&record, lanes);
        if (nameNeed > record.x)
            shareNameLack(nameNeed - record.x);
    }

    // A name that would touch the name before it moves its beat on by what it lacks, shared by
    // the beats from that name on by their durations, so that the beats under the names keep
    // an even rhythm. The lanes' ends are measured again from the beats placed.
    void shareNameLack(int lack)
    {
        int springs = 0;
        for (size_t i = m_nameFrom; i < m_placed.size(); ++i)
            springs += std::max(m_placed[i].first->rhythm, 0);
        int spring = 0;
        for (size_t i = m_nameFrom; i < m_placed.size(); ++i) {
            spring += std::max(m_placed[i].first->rhythm, 0);
            m_placed[i].first->x += i + 1 == m_placed.size() ? lack
                                    : springs > 0            ? int(qint64(lack) * spring / springs)
                                                             : 0;
        }
        m_laneEnds.clear();
        m_laneEnds[ChordNameLane] = m_namesStart;
        for (const auto& [beat, beatLanes] : m_placed) {
            for (const auto& [lane, extent] : beatLanes ? *beatLanes : OffsetLanes())
                m_laneEnds[lane] = beat->x + extent.right;
        }
    }

    // Backward: grace notes hang before the beat that follows them. Answers the bar's end: the
    // last beat's duration, or as far as its ink reaches (a long chord name or syllable), so
    // that nothing it holds runs over the bar's end.
    int hangGraces(int runningEnd, const DurationWidths& widths, const rational& lastDuration)
    {
        int following = 0;
        int end = runningEnd;
        for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
            const rational& offset = it->first;
            OffsetSpacing& record = it->second;
            const bool isLast = it == m_records.rbegin();
            if (m_graceOnly[offset]) {
                record.x = runningEnd - (isLast ? 0 : m_halfSpace) - (record.left + record.width) -
                           following;
                if (isLast)
                    end = record.x + record.left + record.width + m_halfSpace;
            } else if (isLast) {
                const int rhythmEnd = widths.pixels(lastDuration, m_space) + record.x;
                end = std::max(rhythmEnd,
                               record.x + record.left + record.width + beatPadding(m_space));
                m_layout.tailInk = end - rhythmEnd;
            }
            runningEnd = record.x;
            following = record.lead - record.left;
            if (const auto afterGraces = m_reachAfterGraces.find(offset);
                !m_graceOnly[offset] && afterGraces != m_reachAfterGraces.end())
                following = std::max(following, afterGraces->second);
        }
        return end;
    }

    KVScoreSystem& m_s;
    const int m_bar;
    BarLayout& m_layout;
    const int m_space;
    const int m_halfSpace;
    const int m_freeLead;
    const InsertPoint m_insert;
    const rational m_insertLength;

    std::map<rational, OffsetSpacing> m_records;
    std::map<rational, OffsetLanes> m_lanes;
    std::map<rational, bool> m_graceOnly;
    // How far the ink of the beats that open their voices reaches left of their anchor: their
    // records start at the anchor, but the first of the bar must keep clear of the signatures.
    std::map<rational, int> m_openingReach;
    // The same for the beats that follow grace notes: the grace notes hang before all of it,
    // even where the opening of the bar keeps nothing of its record.
    std::map<rational, int> m_reachAfterGraces;
    std::optional<rational> m_shortest;

    // The forward walk: the right edge, in the bar, of the last ink of each lane; the beats
    // placed, and the first that may move for a name (the one after the last name). Names
    // begin after the bar's signatures, as the first beat's name does.
    std::map<int, int> m_laneEnds;
    std::vector<std::pair<OffsetSpacing*, const OffsetLanes*>> m_placed;
    size_t m_nameFrom = 0;
    int m_namesStart = 0;
};

KVBandRenderer* KVScoreSystem::dynamicsBandRenderer()
{
    const auto found = bandRenderers().find(DynamicsBand);
    return found != bandRenderers().end() ? found->second : nullptr;
}

void KVScoreSystem::layoutBarProportional(int bar, BarLayout& layout, int& x)
{
    ProportionalBarSpacing(*this, bar, layout).run(x);
}

// The reference-voice spacing of one bar: the beats of the voice of the reference track that
// reaches furthest are spaced by their durations; the offsets of other voices and staves stand
// between the reference beats around them. Steps: choose the reference voice, gather the
// offsets, measure their ink, set the chord names apart, walk the reference beats, then place
// the other offsets.
class KVScoreSystem::ReferenceVoiceBarSpacing
{
public:
    ReferenceVoiceBarSpacing(KVScoreSystem& system, int bar, BarLayout& layout)
        : m_s(system), m_bar(bar), m_layout(layout), m_space(system.m_host->spaceSize()),
          m_freeLead(int(float(m_space) * (system.m_style.marginBeforeFirstNote -
                                           system.m_style.marginMinimalBeforeFirstNote))),
          m_insert(insertPointOf(system.m_scoreView, bar)),
          m_insertLength(lengthOf(m_insert.rhythm))
    {
        int referenceEntry = 0;
        for (int s = 0; s < m_s.m_staves.size(); ++s) {
            if (m_s.m_staves[s].trackViewType == 1) {
                referenceEntry = s;
                break;
            }
        }
        const int referenceTrack =
            m_s.m_staves.isEmpty() ? -1 : m_s.m_staves[referenceEntry].trackIndex;
        m_refTrack = m_s.track(referenceTrack);
        m_refBar = m_s.barOf(m_s.m_firstStaff + referenceEntry, bar);
        if (m_insert.track != referenceTrack)
            m_insert.exists = false;
    }

    void run(int& x)
    {
        m_referenceVoice = referenceVoice();
        gatherOffsets();
        measureOffsets();
        setNamesApart();
        const DurationWidths widths = durationWidths();
        const int origin = originOf(x);
        int end = walkReferenceBeats(x, origin, widths);
        std::vector<OffsetSpacing> placed = placeOtherOffsets(origin);
        end += pushTouchingBeats(placed);
        m_s.m_offsetSpacings.insert(m_s.m_offsetSpacings.end(), placed.begin(), placed.end());
        m_s.m_offsetSets.push_back(std::move(m_offsets));
        x = end;
    }

private:
    // The reference voice: the one that reaches furthest.
    int referenceVoice() const
    {
        std::optional<rational> ends[4];
        std::optional<rational> greatest;
        for (int v = 0; v < 4; ++v) {
            const kv::Voice* voice = m_refBar ? m_refBar->voice(v) : nullptr;
            if (m_insert.exists && m_insert.voice == v)
                ends[v] = m_insert.offset;
            else if (voice && voice->beatCount() > 0)
                ends[v] = voice->beat(voice->beatCount() - 1)->drawingOffset();
            if (ends[v] && (!greatest || *greatest < *ends[v]))
                greatest = ends[v];
        }
        int reference = -1;
        for (int v = 0; v < 4 && greatest; ++v) {
            if (ends[v] == greatest && reference < 0)
                reference = v;
            const kv::Voice* voice = m_refBar ? m_refBar->voice(v) : nullptr;
            if (!voice || voice->beatCount() == 0 ||
                voice->beat(voice->beatCount() - 1)->drawingOffset() != *greatest)
                continue;
            for (int i = 0; i < voice->beatCount(); ++i) {
                if (voice->beat(i)->drawingLength() <= *greatest) {
                    reference = v;
                    break;
                }
            }
        }
        return reference < 0 ? 0 : reference;
    }

    void gatherOffsets()
    {
        if (m_refBar)
            m_referenceOffsets = m_refBar->beatDrawingOffsets(m_referenceVoice);
        if (m_insert.exists)
            m_referenceOffsets.insert(m_insert.offset);
        for (int s = 0; s < m_s.m_staves.size(); ++s) {
            if (const kv::Bar* b = m_s.barOf(m_s.m_firstStaff + s, m_bar)) {
                const std::set<rational> own = b->beatDrawingOffsets();
                m_offsets.insert(own.begin(), own.end());
            }
        }
        if (m_insert.exists)
            m_offsets.insert(m_insert.offset);
        for (const rational& offset : m_offsets)
            m_records.emplace_hint(m_records.end(), offset, OffsetSpacing());
    }

    void measureOffsets()
    {
        KVBandRenderer* dynamics = m_s.dynamicsBandRenderer();
        for (int s = 0; s < m_s.m_staves.size(); ++s) {
            const kv::Bar* b = m_s.barOf(m_s.m_firstStaff + s, m_bar);
            KVStaffRenderer* r = m_s.staffRendererOfEntry(m_s.m_firstStaff + s);
            if (!b || !r)
                continue;
            m_s.setCurrentStaff(s);
            r->prepareNotes(b);
            for (int v = 0; v < 4; ++v) {
                for (auto& [offset, record] : m_records)
                    measureOffset(*r, dynamics, b, v, offset, record);
            }
        }
    }

    void measureOffset(KVStaffRenderer& r, KVBandRenderer* dynamics, const kv::Bar* b, int v,
                       const rational& offset, OffsetSpacing& record)
    {
        int left = 0, right = 0, lead = 0;
        rational length;
        r.beatHorizontalExtent(offset, b, v, &left, &right, &lead, &length);
        if (length == rational(0)) {
            if (!m_insert.exists || offset != m_insert.offset)
                return;
            const HorizontalExtent head = r.headExtent(m_insert.rhythm.getNoteValue());
            left = head.left;
            right = head.right;
            lead = 0;
        }
        mergeExtent(record, left, right, lead);
        if (const kv::Beat* beat = b->findBeatAtDrawingOffset(offset, v)) {
            const HorizontalExtent words =
                lyricsExtent(*m_s.m_host, *beat, m_s.m_style.hideLyrics, m_space);
            mergeExtent(record, words.left, words.right, 0);
            const HorizontalExtent written = writtenDynamicExtent(dynamics, m_s, *beat, m_space);
            mergeExtent(record, written.left, written.right, 0);
        }
    }

    // Chord names stand over the staff: a name keeps clear of the names of other beats and of
    // the bar's ends, not of the notes or slashes under its neighbours. The names of the
    // reference beats are kept apart by the walk; the first beat's name still begins after the
    // bar line, and the names of other beats widen their own beats.
    void setNamesApart()
    {
        for (const rational& offset : m_offsets)
            m_names.emplace_hint(m_names.end(), offset, OffsetSpacing());
        m_s.reserveChordNames(m_bar, m_names);
        for (auto it = m_names.begin(); it != m_names.end();) {
            const OffsetSpacing& name = it->second;
            if (name.width == 0) {
                it = m_names.erase(it);
                continue;
            }
            OffsetSpacing& record = m_records[it->first];
            if (!m_referenceOffsets.count(it->first)) {
                mergeExtent(record, name.left, name.left + name.width, 0);
                it = m_names.erase(it);
                continue;
            }
            if (it->first == *m_referenceOffsets.begin()) {
                const int right = record.left + record.width;
                record.left = std::min(record.left, name.left);
                record.width = right - record.left;
            }
            ++it;
        }
    }

    // Width of each duration of the reference voice. A voice of grace notes alone offers no
    // duration: it is spaced like the insert rhythm.
    DurationWidths durationWidths() const
    {
        std::vector<rational> durations;
        if (const kv::Voice* voice = m_refBar ? m_refBar->voice(m_referenceVoice) : nullptr) {
            for (int i = 0; i < voice->beatCount(); ++i) {
                const kv::Beat* beat = voice->beat(i);
                if (!beat->isGraced() && beat->rhythm().getLength() > rational(0))
                    durations.push_back(beat->rhythm().getLength());
            }
        }
        if (m_insert.exists)
            durations.push_back(m_insertLength);
        const rational shortest = durations.empty()
                                      ? m_insertLength
                                      : *std::min_element(durations.begin(), durations.end());
        DurationWidths widths(shortest, m_s.m_host->stretchFactor(), m_s.m_host->rhythmPower());
        for (const rational& d : durations)
            widths.add(d);
        return widths;
    }

    // As in the proportional spacing: the first beat's ink left of its anchor takes the margin
    // before the first note down to the minimal margin, and moves the beats beyond that.
    int originOf(int x)
    {
        if (m_referenceOffsets.empty() || (m_insert.exists && m_insert.offset == rational(0)))
            return x;
        const OffsetSpacing& first = m_records[*m_referenceOffsets.begin()];
        return x + std::max(0, first.lead - first.left - m_freeLead);
    }

    // The room a bend of a stringed reference track leaves after its beat.
    int bendRoomAt(const rational& offset) const
    {
        int room = 0;
        if (!m_refBar || !m_refTrack || !m_refTrack->isStringed())
            return room;
        bool drawn = false;
        for (int s = 0; s < m_s.m_staves.size() && !drawn; ++s) {
            const KVStaffRenderer* r = m_s.staffRendererOfEntry(m_s.m_firstStaff + s);
            drawn = r && r->drawsBends();
        }
        if (!drawn)
            return room;
        for (const kv::Beat* beat : m_refBar->findBeatAtDrawingOffset(offset)) {
            for (const kv::Note* note : beat->notes()) {
                if (note->isBended())
                    room =
                        std::max(room, int(m_s.m_style.bendMinimalWidth *
                                           float(bendFactor(note->bend().type)) * float(m_space)));
            }
        }
        return room;
    }

    // A beat walked, with the room its duration gives the step to it.
    struct Walked
    {
        OffsetSpacing* record;
        int rhythm;
        bool graced;
    };

    // Walks the reference beats; a beat that would touch the one before it moves on by what it
    // lacks, and the beats after it with it. Answers the end of the bar's content.
    int walkReferenceBeats(int x, int origin, const DurationWidths& widths)
    {
        int running = origin;
        const OffsetSpacing* previous = nullptr;
        rational previousOffset;
        bool previousGraced = false;
        // The room the duration of the last rhythm beat gives the next one.
        std::optional<int> previousRhythm;
        std::vector<Walked> walked;
        // Where the next name may begin (after the last name, or after the bar's signatures as
        // the first beat's name does), and the first beat that may move for it.
        int nameEnd = x - m_freeLead;
        size_t nameFrom = 0;
        for (const rational& offset : m_referenceOffsets) {
            OffsetSpacing& record = m_records[offset];
            record.x = running;
            const kv::Beat* beat =
                m_refBar ? m_refBar->findBeatAtDrawingOffset(offset, m_referenceVoice) : nullptr;
            const rational d = beat ? beat->rhythm().getLength() : m_insertLength;
            const bool graced = beat && beat->isGraced();
            if (previous) {
                const int leftEdge = record.x + record.left - record.lead;
                const int rightEdge = previous->x + previous->left + previous->width +
                                      bendRoomAt(previousOffset) +
                                      (previousGraced ? 0 : beatPadding(m_space));
                if (leftEdge < rightEdge) {
                    const int overlap = rightEdge - leftEdge;
                    running += overlap;
                    record.x += overlap;
                }
            }
            walked.push_back(
                {&record, graced || !previous ? 0 : previousRhythm.value_or(0), graced});
            if (const auto name = m_names.find(offset); name != m_names.end()) {
                const int lack = nameEnd - (record.x + name->second.left);
                if (lack > 0) {
                    shareNameLack(walked, nameFrom, lack);
                    running += lack;
                }
                nameEnd = record.x + name->second.left + name->second.width + beatPadding(m_space);
                nameFrom = walked.size();
            }
            if (graced) {
                running = int(float(record.width) + float(m_space) * 0.5f) + running;
                previousGraced = true;
                record.rhythm = OffsetSpacing::GraceBeat;
            } else {
                record.rhythm = previousRhythm.value_or(0);
                previousRhythm = widths.pixels(d, m_space);
                running = *previousRhythm + running;
                previousGraced = false;
            }
            previous = &record;
            previousOffset = offset;
        }
        // As far as the last beat's ink reaches, when that is beyond its duration.
        if (previous) {
            int namesEnd = INT_MIN;
            for (const auto& [offset, name] : m_names)
                namesEnd = std::max(namesEnd, m_records[offset].x + name.left + name.width);
            const int ink = std::max(previous->x + previous->left + previous->width, namesEnd) +
                            beatPadding(m_space);
            m_layout.tailInk = std::max(0, ink - running);
            running = std::max(running, ink);
        }
        return running;
    }

    // A name that would touch the name before it moves its beat on by what it lacks, shared by
    // the beats from that name on by their durations, so that the slashes under the names keep
    // an even rhythm: shares growing beat by beat up to all of it at this beat; a grace note
    // moves with the beat after it.
    static void shareNameLack(std::vector<Walked>& walked, size_t from, int lack)
    {
        int springs = 0;
        for (size_t i = from; i < walked.size(); ++i)
            springs += walked[i].rhythm;
        std::vector<int> shifts(walked.size() - from, lack);
        int spring = 0;
        for (size_t i = from; i + 1 < walked.size(); ++i) {
            spring += walked[i].rhythm;
            shifts[i - from] = springs > 0 ? int(qint64(lack) * spring / springs) : 0;
        }
        for (size_t i = walked.size() - 1; i-- > from;) {
            if (walked[i].graced)
                shifts[i - from] = shifts[i + 1 - from];
        }
        for (size_t i = from; i < walked.size(); ++i)
            walked[i].record->x += shifts[i - from];
    }

    // Offsets of other voices or staves: between the reference beats around them.
    std::vector<OffsetSpacing> placeOtherOffsets(int origin)
    {
        std::vector<OffsetSpacing> placed;
        placed.reserve(m_offsets.size());
        for (const rational& offset : m_offsets) {
            if (m_referenceOffsets.empty()) {
                OffsetSpacing record = m_records[offset];
                record.x = origin;
                placed.push_back(record);
                continue;
            }
            if (m_referenceOffsets.count(offset)) {
                placed.push_back(m_records[offset]);
                continue;
            }
            auto after = m_referenceOffsets.upper_bound(offset);
            if (after == m_referenceOffsets.begin()) {
                placed.push_back(m_records[*after]);
                placed.back().rhythm = OffsetSpacing::BetweenBeats;
            } else if (after == m_referenceOffsets.end()) {
                placed.push_back(m_records[*m_referenceOffsets.rbegin()]);
                placed.back().rhythm = OffsetSpacing::BetweenBeats;
            } else {
                const rational& p = *std::prev(after);
                const rational& q = *after;
                OffsetSpacing record = m_records[offset];
                const int xp = m_records[p].x;
                const int xq = m_records[q].x;
                record.x = xp + int(float(xq - xp) * toFloat((offset - p) / (q - p)));
                record.rhythm = OffsetSpacing::BetweenBeats;
                placed.push_back(record);
            }
        }
        return placed;
    }

    // A beat of another voice or staff placed between the reference beats that touches its
    // neighbour moves on, with every beat after it. Answers how far the last one moved.
    static int pushTouchingBeats(std::vector<OffsetSpacing>& placed)
    {
        int shift = 0;
        for (size_t i = 0; i + 1 < placed.size(); ++i) {
            const OffsetSpacing& a = placed[i];
            OffsetSpacing& b = placed[i + 1];
            b.x += shift;
            const int rightEdge = a.x + a.left + a.width;
            const int leftEdge = b.x + b.left - b.lead;
            if (rightEdge >= leftEdge) {
                const int push = rightEdge - leftEdge + 1;
                b.x += push;
                shift += push;
            }
        }
        return shift;
    }

    KVScoreSystem& m_s;
    const int m_bar;
    BarLayout& m_layout;
    const int m_space;
    const int m_freeLead;
    InsertPoint m_insert;
    const rational m_insertLength;
    const kv::Track* m_refTrack = nullptr;
    const kv::Bar* m_refBar = nullptr;
    int m_referenceVoice = 0;

    std::set<rational> m_referenceOffsets;
    std::set<rational> m_offsets;
    std::map<rational, OffsetSpacing> m_records;
    // The chord names of the reference beats, kept apart by the walk.
    std::map<rational, OffsetSpacing> m_names;
};

void KVScoreSystem::layoutBarReferenceVoice(int bar, BarLayout& layout, int& x)
{
    ReferenceVoiceBarSpacing(*this, bar, layout).run(x);
}

KVScoreSystem::InsertExtent KVScoreSystem::cursorInsertWidth(const kv::ScoreCursor* cursor)
{
    if (!cursor || !m_host)
        return {};
    const kv::RhythmValue& rhythm = cursor->nextInsertRhythm();
    const int space = m_host->spaceSize();
    const int base =
        int(rhythmSpacingWidth(toFloat(lengthOf(rhythm))) * float(space) * m_host->stretchFactor());
    int smallestLeft = 0;
    int largestRight = 0;
    for (int s = 0; s < m_staves.size(); ++s) {
        KVStaffRenderer* r = staffRendererOfEntry(m_firstStaff + s);
        if (!r)
            continue;
        setCurrentStaff(s);
        const HorizontalExtent head = r->headExtent(rhythm.getNoteValue());
        smallestLeft = std::min(smallestLeft, head.left);
        largestRight = std::max(largestRight, head.right);
    }
    return {base + largestRight, smallestLeft};
}
