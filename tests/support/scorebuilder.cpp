/*
 * Turns short chained calls and a compact rhythm text into a score. The builder owns the score and
 * keeps a cursor of track, bar, voice and staff: track() resets it, at() moves it, and beats() and
 * fill() append there through addBeat(). Calls about time, keys, repeats and sections go by bar
 * index to the master track and ignore the cursor. Bars have to exist before anything refers to
 * them, and build() comes last because it gives the score away. Refused input ends in
 * std::invalid_argument.
 */
#include "scorebuilder.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <charconv>
#include <stdexcept>

namespace testsupport {

namespace {

// The number must fill the whole text: "8x", an empty string and a value too large for int all
// throw. A minus sign is accepted here, so range checks are left to the callers. The token serves
// only for the message.
int parseInt(std::string_view text, std::string_view token)
{
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        throw std::invalid_argument("bad number in beat \"" + std::string(token) + "\"");
    return value;
}

int noteValueOf(int denominator, std::string_view token)
{
    // Counts the enum value up while the denominator doubles, which relies on the enum running
    // without gaps from Whole. For 8, d goes 1, 2, 4, 8 and the result is Whole + 3; 3 matches
    // nothing and throws.
    for (int v = kv::RhythmValue::Whole, d = 1; v <= kv::RhythmValue::TwoHundredFiftySixth;
         ++v, d *= 2) {
        if (d == denominator)
            return v;
    }
    throw std::invalid_argument("bad note value in beat \"" + std::string(token) + "\"");
}

// Always throws. Callers count on that and use the checked pointer right after the test without a
// return.
void fail(const std::string& what)
{
    throw std::invalid_argument(what);
}

} // namespace

ScoreBuilder::ScoreBuilder() : m_score(std::make_unique<kv::Score>()) {}

ScoreBuilder::~ScoreBuilder() = default;

ScoreBuilder& ScoreBuilder::bars(int count, int numerator, int denominator)
{
    // The old bar count is the index of the first new bar. With 4 bars present, bars(2, 3, 4) sets
    // 3/4 on bars 4 and 5, counted from zero.
    const int first = m_score->barCount();
    if (!m_score->insertBars(first, count))
        fail("cannot add bars");
    if (!m_score->masterTrack()->setTimeSignature(first, first + count - 1,
                                                  kv::TimeSignature(numerator, denominator)))
        fail("bad time signature");
    return *this;
}

ScoreBuilder& ScoreBuilder::timeSignature(int bar, int numerator, int denominator)
{
    // Validity is tested first, so an invalid signature is never passed to the master track.
    if (!kv::TimeSignature::isValid(numerator, denominator) ||
        !m_score->masterTrack()->setTimeSignature(bar, bar,
                                                  kv::TimeSignature(numerator, denominator)))
        fail("bad time signature");
    return *this;
}

ScoreBuilder& ScoreBuilder::keySignature(int bar, int accidentals)
{
    if (!m_score->masterTrack()->setKeySignature(bar, bar, kv::KeySignature(accidentals)))
        fail("bad key signature bar");
    return *this;
}

ScoreBuilder& ScoreBuilder::repeat(int firstBar, int lastBar, int count)
{
    kv::MasterBar* first = m_score->masterTrack()->masterBar(firstBar);
    kv::MasterBar* last = m_score->masterTrack()->masterBar(lastBar);
    if (!first || !last)
        fail("bad repeat bars");
    // The start mark goes on the first bar and the count on the last; both may be the same bar.
    // Both pointers are checked before either bar changes.
    first->setRepeatStart(true);
    if (!last->setRepeatCount(count))
        fail("bad repeat count");
    return *this;
}

ScoreBuilder& ScoreBuilder::section(int bar, const std::string& letter, const std::string& text)
{
    kv::MasterBar* mb = m_score->masterTrack()->masterBar(bar);
    if (!mb)
        fail("bad section bar");
    mb->setSection({letter, text});
    return *this;
}

ScoreBuilder& ScoreBuilder::direction(int bar, kv::Direction d)
{
    kv::MasterBar* mb = m_score->masterTrack()->masterBar(bar);
    if (!mb)
        fail("bad direction bar");
    mb->setDirection(d, true);
    return *this;
}

ScoreBuilder& ScoreBuilder::tempo(double bpm)
{
    if (!m_score->masterTrack()->setTempo(bpm))
        fail("bad tempo");
    return *this;
}

ScoreBuilder& ScoreBuilder::anacrusis()
{
    m_score->masterTrack()->setAnacrusis(true);
    return *this;
}

ScoreBuilder& ScoreBuilder::property(int id, const std::string& value)
{
    if (!m_score->setProperty(id, value))
        fail("bad property id");
    return *this;
}

ScoreBuilder& ScoreBuilder::track(const std::string& instrumentId, const std::string& name)
{
    kv::Track* t = m_score->addTrack(instrumentId, name);
    if (!t)
        fail("unknown instrument " + instrumentId);
    // Keeps the index rather than the pointer; currentTrack() looks the track up again on each
    // use.
    m_track = t->index();
    m_bar = m_voice = m_staff = 0;
    return *this;
}

kv::Track& ScoreBuilder::currentTrack()
{
    kv::Track* t = m_score->track(m_track);
    if (!t)
        fail("no current track");
    return *t;
}

ScoreBuilder& ScoreBuilder::at(int bar, int voice, int staff)
{
    // Checks everything before moving, so a refused call leaves the cursor where it was.
    if (!currentTrack().bar(bar, staff) || voice < 0 || voice >= kv::Bar::VoiceCount)
        fail("bad bar, voice or staff");
    m_bar = bar;
    m_voice = voice;
    m_staff = staff;
    return *this;
}

// Appends at the cursor without moving it: the bar does not advance when it is full, and a second
// call continues the same voice. Runs of spaces count as one separator.
ScoreBuilder& ScoreBuilder::beats(std::string_view rhythm)
{
    std::size_t pos = 0;
    while (pos < rhythm.size()) {
        if (rhythm[pos] == ' ') {
            ++pos;
            continue;
        }
        std::size_t end = rhythm.find(' ', pos);
        if (end == std::string_view::npos)
            end = rhythm.size();
        addBeat(rhythm.substr(pos, end - pos));
        pos = end;
    }
    return *this;
}

ScoreBuilder& ScoreBuilder::fill(int firstBar, int lastBar, std::string_view rhythm)
{
    // Keeps the current voice and staff, and leaves the cursor on lastBar.
    for (int b = firstBar; b <= lastBar; ++b)
        at(b, m_voice, m_staff).beats(rhythm);
    return *this;
}

// Peels the token from the outside in until only the note value is left. In "g8.t3@5:0,4:2" it
// takes off "g", then the notes "5:0,4:2", then the tuplet 3, then one dot, and reads 8. The bar
// under the cursor must exist.
void ScoreBuilder::addBeat(std::string_view token)
{
    std::string_view rest = token;
    const bool grace = !rest.empty() && rest.front() == 'g';
    if (grace)
        rest.remove_prefix(1);
    std::string_view notes;
    if (auto at = rest.find('@'); at != std::string_view::npos) {
        notes = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    int tuplet = 0;
    int times = 0;
    if (auto t = rest.find('t'); t != std::string_view::npos) {
        std::string_view ratio = rest.substr(t + 1);
        // "9:4" gives tuplet 9 and times 4; without a colon, times stays 0 and the default below
        // applies.
        if (auto colon = ratio.find(':'); colon != std::string_view::npos) {
            times = parseInt(ratio.substr(colon + 1), token);
            ratio = ratio.substr(0, colon);
        }
        tuplet = parseInt(ratio, token);
        rest = rest.substr(0, t);
    }
    int dots = 0;
    while (!rest.empty() && rest.back() == '.') {
        ++dots;
        rest.remove_suffix(1);
    }
    kv::RhythmValue rhythm(noteValueOf(parseInt(rest, token), token), dots);
    if (tuplet) {
        // n in the time of the largest power of two below n, unless the time is written.
        int m = 1;
        // The strict comparison keeps m below n even when n is a power of two: 3 gives 2, 5 gives
        // 4 and 8 gives 4.
        while (m * 2 < tuplet)
            m *= 2;
        if (!rhythm.setPrimaryTuplet(tuplet, times > 0 ? times : m))
            fail("bad tuplet in beat \"" + std::string(token) + "\"");
    }
    kv::Voice* voice = currentTrack().bar(m_bar, m_staff)->voice(m_voice);
    kv::Beat* beat = voice->appendBeat(rhythm);
    if (grace)
        beat->setGraceType(kv::Beat::Acciaccatura);
    while (!notes.empty()) {
        auto comma = notes.find(',');
        std::string_view noteText = notes.substr(0, comma);
        // Without a comma, the text before it is all that remains, and emptying notes ends the
        // loop.
        notes = comma == std::string_view::npos ? std::string_view() : notes.substr(comma + 1);
        kv::Note* note = nullptr;
        if (auto colon = noteText.find(':'); colon != std::string_view::npos)
            note = beat->addStringedNote(parseInt(noteText.substr(0, colon), token),
                                         parseInt(noteText.substr(colon + 1), token));
        else
            note = beat->addPitchedNote(parseInt(noteText, token));
        if (!note)
            fail("note refused in beat \"" + std::string(token) + "\"");
    }
    m_lastBeat = beat;
}

std::unique_ptr<kv::Score> ScoreBuilder::build()
{
    // Leaves m_score null, so the builder must not be used for further building or for score()
    // afterwards.
    return std::move(m_score);
}

} // namespace testsupport
