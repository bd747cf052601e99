/*
 * Holds one bar of a track's staff: its clefs, key, line count and marks, and a fixed set of
 * voices created along with it. Everything above the bar is reached through m_track, and those
 * lookups give null when there is no track. Setters check the range, leave an equal value alone,
 * and otherwise store the new one before notifying the score. Questions about lengths, offsets and
 * beats are answered by asking the voices and combining what they return.
 */
#include "kv/bar.h"

#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"

namespace kv {

Bar::Bar(Track* track, int index, int staff) : m_track(track), m_index(index), m_staff(staff)
{
    for (int v = 0; v < VoiceCount; ++v)
        m_voices[v] = std::make_unique<Voice>(this, v);
}

Bar::~Bar() = default;

MasterTrack* Bar::masterTrack() const
{
    return m_track ? m_track->masterTrack() : nullptr;
}

MasterBar* Bar::masterBar() const
{
    MasterTrack* mt = masterTrack();
    return mt ? mt->masterBar(m_index) : nullptr;
}

Score* Bar::score() const
{
    return m_track ? m_track->score() : nullptr;
}

Bar* Bar::previousBar() const
{
    return m_track ? m_track->bar(m_index - 1, m_staff) : nullptr;
}

Bar* Bar::nextBar() const
{
    return m_track ? m_track->bar(m_index + 1, m_staff) : nullptr;
}

int Bar::type() const
{
    return m_track ? m_track->type() : 0;
}

void Bar::announceModified() const
{
    // score() is null without a track, so m_track can be used inside this branch. The other
    // notifications of the bar depend on the same rule.
    if (Score* s = score())
        s->notifyChange(evt::ModifyBarRange{m_index, m_index, m_track->index()});
}

bool Bar::setClef(int clef)
{
    if (clef < NoClef || clef > LastClef)
        return false;
    if (m_clef == clef)
        return true;
    m_clef = clef;
    if (Score* s = score())
        s->notifyChange(evt::TrackClefChanged{m_track->index(), m_index, m_index});
    return true;
}

// The whole list is checked before it is stored, so a refused list leaves the old one in place.
// Offsets must rise strictly from above zero, because m_clef covers the start of the bar and
// clefAt stops at the first later offset.
bool Bar::setClefChanges(const std::vector<ClefChange>& changes)
{
    utils::rational previous;
    for (const ClefChange& c : changes) {
        if (c.clef < NoClef || c.clef > LastClef || c.offset <= previous)
            return false;
        previous = c.offset;
    }
    if (m_clefChanges == changes)
        return true;
    m_clefChanges = changes;
    if (Score* s = score())
        s->notifyChange(evt::TrackClefChanged{m_track->index(), m_index, m_index});
    return true;
}

// A change takes effect at its own offset: with changes at 1 and 2, offset 1/2 gives m_clef, 1
// gives the first change and 3 gives the second.
int Bar::clefAt(const utils::rational& offset) const
{
    int clef = m_clef;
    for (const ClefChange& c : m_clefChanges) {
        if (c.offset > offset)
            break;
        clef = c.clef;
    }
    return clef;
}

void Bar::setWrittenKey(const std::optional<KeySignature>& key)
{
    if (m_writtenKey == key)
        return;
    m_writtenKey = key;
    announceModified();
}

bool Bar::setLineCount(int count)
{
    if (count < 1 || count > 5)
        return false;
    if (m_lineCount != count) {
        m_lineCount = count;
        announceModified();
    }
    return true;
}

bool Bar::setOttavia(int ottavia)
{
    if (ottavia < -2 || ottavia > 2)
        return false;
    if (m_ottavia != ottavia) {
        m_ottavia = ottavia;
        announceModified();
    }
    return true;
}

bool Bar::setSimileMark(int mark)
{
    if (mark != NoSimile && mark != Simile && mark != DoubleSimileFirst &&
        mark != DoubleSimileSecond)
        return false;
    if (m_simileMark != mark) {
        m_simileMark = mark;
        announceModified();
    }
    return true;
}

Voice* Bar::voice(int index) const
{
    return index >= 0 && index < VoiceCount ? m_voices[index].get() : nullptr;
}

bool Bar::isEmpty() const
{
    for (const auto& v : m_voices) {
        if (!v->isEmpty())
            return false;
    }
    return true;
}

bool Bar::isEmptyOrFullOfRests() const
{
    for (const auto& v : m_voices) {
        if (!v->isEmptyOrFullOfRests())
            return false;
    }
    return true;
}

// A negative voice asks for the longest voice; an index past the last one gives zero.
utils::rational Bar::totalLength(int voice) const
{
    if (voice >= 0)
        return voice < VoiceCount ? m_voices[voice]->totalLength() : utils::rational();
    utils::rational longest;
    for (const auto& v : m_voices) {
        const utils::rational l = v->totalLength();
        if (l > longest)
            longest = l;
    }
    return longest;
}

// An overfull voice counts as complete unless exactOnly is set. Without a master bar there is no
// duration to compare with, so the answer is false.
bool Bar::isVoiceComplete(int voice, bool exactOnly) const
{
    const MasterBar* mb = masterBar();
    if (!mb || voice < 0 || voice >= VoiceCount)
        return false;
    const utils::rational length = m_voices[voice]->totalLength();
    const utils::rational wanted = mb->duration();
    return exactOnly ? length == wanted : length >= wanted;
}

// A negative voice collects from every voice, and beats that share an offset yield one entry.
std::set<utils::rational> Bar::beatDrawingOffsets(int voice) const
{
    std::set<utils::rational> offsets;
    for (int v = 0; v < VoiceCount; ++v) {
        if (voice >= 0 && v != voice)
            continue;
        const Voice& vo = *m_voices[v];
        // A voice's offsets ascend: the first voice's go in at the end in constant time.
        for (int b = 0; b < vo.beatCount(); ++b)
            offsets.insert(offsets.end(), vo.drawingOffsetOf(b));
    }
    return offsets;
}

utils::rational Bar::firstDrawingOffset() const
{
    bool found = false;
    utils::rational first;
    for (const auto& v : m_voices) {
        if (v->isEmpty())
            continue;
        const utils::rational o = v->drawingOffsetOf(0);
        // The found flag lets the first voice's offset in whatever its value; comparing with the
        // initial zero would hide an offset above it.
        if (!found || o < first)
            first = o;
        found = true;
    }
    return first;
}

BeatsAtOffset Bar::findBeatAtDrawingOffset(const utils::rational& offset) const
{
    BeatsAtOffset beats;
    for (int v = 0; v < VoiceCount; ++v) {
        if (Beat* b = findBeatAtDrawingOffset(offset, v))
            beats.push_back(b);
    }
    return beats;
}

Beat* Bar::findBeatAtDrawingOffset(const utils::rational& offset, int voice) const
{
    const Voice* v = this->voice(voice);
    return v ? v->beat(v->indexAtDrawingOffset(offset)) : nullptr;
}

// A beat covers its start but not its end, so with beats of length 1 at 0 and 1, offset 1 gives
// the second. An offset past the end of the last beat gives null.
Beat* Bar::findBeatAtSoundingOffset(const utils::rational& offset, int voice) const
{
    const Voice* v = this->voice(voice);
    if (!v || offset < 0)
        return nullptr;
    Beat* found = nullptr;
    for (int b = 0; b < v->beatCount(); ++b) {
        Beat* beat = v->beat(b);
        if (beat->isGraced())
            continue;
        const utils::rational start = v->soundingOffsetOf(b);
        // Starts ascend within a voice, so no later beat can contain the offset.
        if (start > offset)
            break;
        if (offset < start + beat->length())
            found = beat;
    }
    return found;
}

// Takes the lowest-numbered voice that has beats, which need not be the one that ends latest.
Beat* Bar::lastBeat() const
{
    for (const auto& v : m_voices) {
        if (!v->isEmpty())
            return v->lastBeat();
    }
    return nullptr;
}

bool Bar::setAttribute(std::uint32_t id, const utils::Variant& value)
{
    return AttributeContainer::setAttribute(id, value);
}

// Runs from AttributeContainer once an attribute has been stored or removed.
void Bar::attributeChanged(std::uint32_t id)
{
    if (Score* s = score())
        s->notifyChange(evt::BarAttribute{m_track->index(), m_index, m_staff, id});
}

bool isBarComplete(const Bar* bar, int voice, bool exactOnly)
{
    return bar && bar->isVoiceComplete(voice, exactOnly);
}

} // namespace kv
