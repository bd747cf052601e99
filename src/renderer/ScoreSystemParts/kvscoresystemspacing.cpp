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
#include "renderer/staves/kvstaffrenderer.h"

#include <algorithm>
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
// empty extent when lyrics are hidden or the beat has none.
HorizontalExtent lyricsExtent(RenderContext& render, const kv::Beat& beat, bool hidden, int space)
{
    HorizontalExtent extent;
    if (hidden)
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

void KVScoreSystem::layoutBarProportional(int bar, BarLayout&, int& x)
{
    const int space = m_host->spaceSize();
    const auto dynamicsFound = bandRenderers().find(DynamicsBand);
    KVBandRenderer* dynamics =
        dynamicsFound != bandRenderers().end() ? dynamicsFound->second : nullptr;
    const InsertPoint insert = insertPointOf(m_scoreView, bar);
    std::map<rational, OffsetSpacing> records;
    std::map<rational, OffsetLanes> lanes;
    std::map<rational, bool> graceOnly;
    // How far the ink of the beats that open their voices reaches left of their anchor: their
    // records start at the anchor, but the first of the bar must keep clear of the signatures.
    std::map<rational, int> openingReach;
    std::optional<rational> shortest;
    const auto offerShortest = [&shortest](const rational& length) {
        if (length > rational(0) && (!shortest || length < *shortest))
            shortest = length;
    };

    for (int s = 0; s < m_staves.size(); ++s) {
        const kv::Bar* b = barOf(m_firstStaff + s, bar);
        if (!b || b->isSimileBar())
            continue;
        KVStaffRenderer* r = staffRendererOfEntry(m_firstStaff + s);
        setCurrentStaff(s);
        if (r)
            r->prepareNotes(b);
        for (int v = 0; v < b->voiceCount(); ++v) {
            const kv::Voice* voice = b->voice(v);
            for (int i = 0; voice && i < voice->beatCount(); ++i) {
                const kv::Beat* beat = voice->beat(i);
                const rational offset = beat->drawingOffset();
                auto mark = graceOnly.emplace(offset, true).first;
                OffsetSpacing& record = records[offset];
                if (!beat->isGraced()) {
                    mark->second = false;
                    offerShortest(beat->rhythm().getLength());
                }
                if (!r)
                    continue;
                int left = 0, right = 0, lead = 0;
                rational length;
                r->beatHorizontalExtent(offset, b, v, &left, &right, &lead, &length);
                const HorizontalExtent words =
                    lyricsExtent(*m_host, *beat, m_style.hideLyrics, space);
                const HorizontalExtent written =
                    writtenDynamicExtent(dynamics, *this, *beat, space);
                // The first beat of a voice starts at the bar's left limit; its right edge stays
                // where the reports put it, so each further staff does not push it on. A beat
                // after grace notes at the same offset keeps what reaches left of it (an
                // accidental): the grace notes stand before that.
                const bool opens = beat->index() == 0;
                if (opens) {
                    int& reach = openingReach[offset];
                    reach = std::max(reach, lead - left);
                }
                const auto from = [opens](int l) { return opens ? 0 : l; };
                const int noteLead = opens ? 0 : lead;
                mergeExtent(record, from(left), right, noteLead);
                OffsetLanes& here = lanes[offset];
                mergeLane(here, s * LanesPerStaff + NotesLane, from(left), right, noteLead);
                mergeExtent(record, from(words.left), words.right, 0);
                if (words.left != words.right)
                    mergeLane(here, s * LanesPerStaff + LyricsLane, from(words.left), words.right,
                              0);
                mergeExtent(record, from(written.left), written.right, 0);
                if (written.left != written.right)
                    mergeLane(here, s * LanesPerStaff + DynamicsLane, from(written.left),
                              written.right, 0);
            }
        }
    }
    {
        // The room the chord names take is what they add to the records.
        const std::map<rational, OffsetSpacing> before = records;
        reserveChordNames(bar, records);
        for (const auto& [offset, record] : records) {
            if (!(record == before.at(offset)))
                mergeLane(lanes[offset], ChordNameLane, record.left, record.left + record.width,
                          record.lead);
        }
    }
    const rational insertLength = lengthOf(insert.rhythm);
    if (insert.exists && !records.count(insert.offset)) {
        records[insert.offset] = OffsetSpacing();
        graceOnly[insert.offset] = false;
        offerShortest(insertLength);
    }
    // A bar of grace notes alone offers no duration: it is spaced like the insert rhythm.
    const rational shortestLength = shortest.value_or(insertLength);

    std::set<rational> offsets;
    for (const auto& [offset, record] : records)
        offsets.insert(offset);
    if (!records.empty()) {
        const rational last = records.rbegin()->first;
        rational lastDuration;
        if (insert.exists && last == insert.offset) {
            lastDuration = insertLength;
        } else {
            for (int s = 0; s < m_staves.size(); ++s) {
                const kv::Bar* b = barOf(m_firstStaff + s, bar);
                if (!b)
                    continue;
                for (const kv::Beat* beat : b->findBeatAtDrawingOffset(last))
                    lastDuration = std::max(lastDuration, beat->rhythm().getLength());
            }
        }

        const OffsetSpacing& first = records.begin()->second;
        int origin = x - first.left;
        // The margin before the first note holds what reaches left of its anchor (a head, an
        // accidental, a wide fret number) down to the minimal margin; more moves the bar's beats.
        const int freeLead = int(
            float(space) * (m_style.marginBeforeFirstNote - m_style.marginMinimalBeforeFirstNote));
        const auto opening = openingReach.find(records.begin()->first);
        const int firstReach =
            std::max(first.lead - first.left, opening != openingReach.end() ? opening->second : 0);
        if (firstReach > freeLead)
            origin += firstReach - freeLead;
        const int halfSpace = int(float(space) * 0.5f);

        // Each step between neighbouring beats, whichever staff or voice they belong to, is as
        // wide as a note of that duration: the law of the reference-voice spacing, so that a
        // short note in one voice widens its own beat and not the whole bar.
        DurationWidths widths(shortestLength, m_host->stretchFactor(), m_host->rhythmPower());
        std::optional<rational> previousBeat;
        for (const auto& [offset, record] : records) {
            if (graceOnly[offset])
                continue;
            widths.add(previousBeat ? offset - *previousBeat : offset);
            previousBeat = offset;
        }
        widths.add(lastDuration);

        // Forward: the beats, from the bar's start. A beat that would touch what stands before
        // it in one of its lanes (an accidental, a wide chord, a long syllable) moves on by what
        // it lacks, and the beats after it with it: the room is made where it is needed, not in
        // every step of the bar.
        int runningEnd = x;
        {
            int start = origin;
            int graceWidth = 0;
            const OffsetSpacing* previous = nullptr;
            rational previousOffset;
            // The right edge, in the bar, of the last ink of each lane.
            std::map<int, int> laneEnds;
            for (auto& [offset, record] : records) {
                if (graceOnly[offset]) {
                    graceWidth += record.lead + record.width + halfSpace;
                    continue;
                }
                const auto own = lanes.find(offset);
                const bool hasLanes = own != lanes.end() && !own->second.empty();
                if (previous) {
                    const rational step = offset - previousOffset;
                    const int gap = widths.pixels(step, space);
                    int need = previous->x + gap;
                    // Grace notes, and a position without beats (the cursor's), keep clear of
                    // all the ink before them.
                    if (graceWidth > 0 || !hasLanes)
                        need = std::max(need, previous->x + previous->left + previous->width +
                                                  graceWidth + record.lead - record.left +
                                                  beatPadding(space));
                    if (hasLanes) {
                        for (const auto& [lane, extent] : own->second) {
                            const auto end = laneEnds.find(lane);
                            if (end != laneEnds.end())
                                need = std::max(need, end->second + extent.lead - extent.left +
                                                          beatPadding(space));
                        }
                    }
                    record.x = need;
                } else {
                    start += record.lead - record.left + graceWidth;
                    // Beats that start later than the bar (a voice that begins after rests it
                    // does not write) keep the room of the time before them.
                    record.x = start + (offset > rational(0) ? widths.pixels(offset, space) : 0);
                }
                if (hasLanes) {
                    for (const auto& [lane, extent] : own->second)
                        laneEnds[lane] = record.x + extent.right;
                }
                graceWidth = 0;
                previous = &record;
                previousOffset = offset;
                runningEnd = record.x;
            }
            if (graceWidth > 0)
                runningEnd += graceWidth + halfSpace;
        }

        // Backward: grace notes hang before the beat that follows them.
        int following = 0;
        int end = runningEnd;
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            const rational& offset = it->first;
            OffsetSpacing& record = it->second;
            const bool isLast = it == records.rbegin();
            if (graceOnly[offset]) {
                record.x = runningEnd - (isLast ? 0 : halfSpace) - (record.left + record.width) -
                           following;
                if (isLast)
                    end = record.x + record.left + record.width + halfSpace;
            } else if (isLast) {
                // The last beat's duration, or as far as its ink reaches (a long chord name or
                // syllable), so that nothing it holds runs over the bar's end.
                end = std::max(widths.pixels(lastDuration, space) + record.x,
                               record.x + record.left + record.width + beatPadding(space));
            }
            runningEnd = record.x;
            following = record.lead - record.left;
        }
        for (const auto& [offset, record] : records)
            m_offsetSpacings.push_back(record);
        x = end;
    }
    m_offsetSets.push_back(std::move(offsets));
}

void KVScoreSystem::layoutBarReferenceVoice(int bar, BarLayout&, int& x)
{
    const int space = m_host->spaceSize();
    const auto dynamicsFound = bandRenderers().find(DynamicsBand);
    KVBandRenderer* dynamics =
        dynamicsFound != bandRenderers().end() ? dynamicsFound->second : nullptr;
    int referenceEntry = 0;
    for (int s = 0; s < m_staves.size(); ++s) {
        if (m_staves[s].trackViewType == 1) {
            referenceEntry = s;
            break;
        }
    }
    const int referenceTrack = m_staves.isEmpty() ? -1 : m_staves[referenceEntry].trackIndex;
    const kv::Track* refTrack = track(referenceTrack);
    const kv::Bar* refBar = barOf(m_firstStaff + referenceEntry, bar);
    InsertPoint insert = insertPointOf(m_scoreView, bar);
    if (insert.track != referenceTrack)
        insert.exists = false;
    const rational insertLength = lengthOf(insert.rhythm);

    // The reference voice: the one that reaches furthest.
    std::optional<rational> ends[4];
    std::optional<rational> greatest;
    for (int v = 0; v < 4; ++v) {
        const kv::Voice* voice = refBar ? refBar->voice(v) : nullptr;
        if (insert.exists && insert.voice == v)
            ends[v] = insert.offset;
        else if (voice && voice->beatCount() > 0)
            ends[v] = voice->beat(voice->beatCount() - 1)->drawingOffset();
        if (ends[v] && (!greatest || *greatest < *ends[v]))
            greatest = ends[v];
    }
    int referenceVoice = -1;
    for (int v = 0; v < 4 && greatest; ++v) {
        if (ends[v] == greatest && referenceVoice < 0)
            referenceVoice = v;
        const kv::Voice* voice = refBar ? refBar->voice(v) : nullptr;
        if (!voice || voice->beatCount() == 0 ||
            voice->beat(voice->beatCount() - 1)->drawingOffset() != *greatest)
            continue;
        for (int i = 0; i < voice->beatCount(); ++i) {
            if (voice->beat(i)->drawingLength() <= *greatest) {
                referenceVoice = v;
                break;
            }
        }
    }
    if (referenceVoice < 0)
        referenceVoice = 0;

    std::set<rational> referenceOffsets;
    if (refBar)
        referenceOffsets = refBar->beatDrawingOffsets(referenceVoice);
    if (insert.exists)
        referenceOffsets.insert(insert.offset);
    std::set<rational> offsets;
    for (int s = 0; s < m_staves.size(); ++s) {
        if (const kv::Bar* b = barOf(m_firstStaff + s, bar)) {
            const std::set<rational> own = b->beatDrawingOffsets();
            offsets.insert(own.begin(), own.end());
        }
    }
    if (insert.exists)
        offsets.insert(insert.offset);

    std::map<rational, OffsetSpacing> records;
    for (const rational& offset : offsets)
        records.emplace_hint(records.end(), offset, OffsetSpacing());
    for (int s = 0; s < m_staves.size(); ++s) {
        const kv::Bar* b = barOf(m_firstStaff + s, bar);
        KVStaffRenderer* r = staffRendererOfEntry(m_firstStaff + s);
        if (!b || !r)
            continue;
        setCurrentStaff(s);
        r->prepareNotes(b);
        for (int v = 0; v < 4; ++v) {
            for (auto& [offset, record] : records) {
                int left = 0, right = 0, lead = 0;
                rational length;
                r->beatHorizontalExtent(offset, b, v, &left, &right, &lead, &length);
                if (length == rational(0)) {
                    if (!insert.exists || offset != insert.offset)
                        continue;
                    const HorizontalExtent head = r->headExtent(insert.rhythm.getNoteValue());
                    left = head.left;
                    right = head.right;
                    lead = 0;
                }
                mergeExtent(record, left, right, lead);
                if (const kv::Beat* beat = b->findBeatAtDrawingOffset(offset, v)) {
                    const HorizontalExtent words =
                        lyricsExtent(*m_host, *beat, m_style.hideLyrics, space);
                    mergeExtent(record, words.left, words.right, 0);
                    const HorizontalExtent written =
                        writtenDynamicExtent(dynamics, *this, *beat, space);
                    mergeExtent(record, written.left, written.right, 0);
                }
            }
        }
    }

    reserveChordNames(bar, records);

    // Width of each duration of the reference voice.
    std::vector<rational> durations;
    if (refBar) {
        if (const kv::Voice* voice = refBar->voice(referenceVoice)) {
            for (int i = 0; i < voice->beatCount(); ++i) {
                const kv::Beat* beat = voice->beat(i);
                if (!beat->isGraced() && beat->rhythm().getLength() > rational(0))
                    durations.push_back(beat->rhythm().getLength());
            }
        }
    }
    if (insert.exists)
        durations.push_back(insertLength);
    // A voice of grace notes alone offers no duration: it is spaced like the insert rhythm.
    const rational shortest =
        durations.empty() ? insertLength : *std::min_element(durations.begin(), durations.end());
    DurationWidths widths(shortest, m_host->stretchFactor(), m_host->rhythmPower());
    for (const rational& d : durations)
        widths.add(d);

    // As in the proportional spacing: the first beat's ink left of its anchor takes the margin
    // before the first note down to the minimal margin, and moves the beats beyond that.
    int origin = x;
    const int freeLead =
        int(float(space) * (m_style.marginBeforeFirstNote - m_style.marginMinimalBeforeFirstNote));
    if (!referenceOffsets.empty() && !(insert.exists && insert.offset == rational(0))) {
        const OffsetSpacing& first = records[*referenceOffsets.begin()];
        const int reach = first.lead - first.left;
        if (reach > freeLead)
            origin += reach - freeLead;
    }

    bool bendRoom = false;
    if (refTrack && refTrack->isStringed()) {
        for (int s = 0; s < m_staves.size() && !bendRoom; ++s) {
            const KVStaffRenderer* r = staffRendererOfEntry(m_firstStaff + s);
            bendRoom = r && r->drawsBends();
        }
    }
    const auto bendRoomAt = [&](const rational& offset) {
        int room = 0;
        if (!bendRoom || !refBar)
            return room;
        for (const kv::Beat* beat : refBar->findBeatAtDrawingOffset(offset)) {
            for (const kv::Note* note : beat->notes()) {
                if (note->isBended())
                    room = std::max(room, int(m_style.bendMinimalWidth *
                                              float(bendFactor(note->bend().type)) * float(space)));
            }
        }
        return room;
    };

    // Walk the reference beats; a beat that would touch the one before it moves on by what it
    // lacks, and the beats after it with it.
    int running = origin;
    {
        const OffsetSpacing* previous = nullptr;
        rational previousOffset;
        bool previousGraced = false;
        for (const rational& offset : referenceOffsets) {
            OffsetSpacing& record = records[offset];
            record.x = running;
            const kv::Beat* beat =
                refBar ? refBar->findBeatAtDrawingOffset(offset, referenceVoice) : nullptr;
            const rational d = beat ? beat->rhythm().getLength() : insertLength;
            if (previous) {
                const int leftEdge = record.x + record.left - record.lead;
                const int rightEdge = previous->x + previous->left + previous->width +
                                      bendRoomAt(previousOffset) +
                                      (previousGraced ? 0 : beatPadding(space));
                if (leftEdge < rightEdge) {
                    const int overlap = rightEdge - leftEdge;
                    running += overlap;
                    record.x += overlap;
                }
            }
            if (beat && beat->isGraced()) {
                running = int(float(record.width) + float(space) * 0.5f) + running;
                previousGraced = true;
            } else {
                running = widths.pixels(d, space) + running;
                previousGraced = false;
            }
            previous = &record;
            previousOffset = offset;
        }
        // As far as the last beat's ink reaches, when that is beyond its duration.
        if (previous)
            running = std::max(running,
                               previous->x + previous->left + previous->width + beatPadding(space));
    }
    int end = running;

    // Offsets of other voices or staves: between the reference beats around them.
    std::vector<OffsetSpacing> placed;
    placed.reserve(offsets.size());
    for (const rational& offset : offsets) {
        if (referenceOffsets.empty()) {
            OffsetSpacing record = records[offset];
            record.x = origin;
            placed.push_back(record);
            continue;
        }
        if (referenceOffsets.count(offset)) {
            placed.push_back(records[offset]);
            continue;
        }
        auto after = referenceOffsets.upper_bound(offset);
        if (after == referenceOffsets.begin()) {
            placed.push_back(records[*after]);
        } else if (after == referenceOffsets.end()) {
            placed.push_back(records[*referenceOffsets.rbegin()]);
        } else {
            const rational& p = *std::prev(after);
            const rational& q = *after;
            OffsetSpacing record = records[offset];
            const int xp = records[p].x;
            const int xq = records[q].x;
            record.x = xp + int(float(xq - xp) * toFloat((offset - p) / (q - p)));
            placed.push_back(record);
        }
    }

    // A beat of another voice or staff placed between the reference beats that touches its
    // neighbour moves on, with every beat after it.
    if (placed.size() >= 2) {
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
        end += shift;
    }
    m_offsetSpacings.insert(m_offsetSpacings.end(), placed.begin(), placed.end());
    m_offsetSets.push_back(std::move(offsets));
    x = end;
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
