/*
 * Adds up the weight of a score and throws once m_weight passes MaxWeight. Bars, beats and chord
 * notes go through charge, which doubles them for a stringed track; tempo marks and texts are
 * added directly. The charges accumulate, so charging the same content twice counts it twice.
 * cutAndChargeTexts changes the score as well, and sees only the texts that are in it when it is
 * called.
 */
#include "scoreio/layoutbudget.h"

#include "kv/automation.h"
#include "kv/automationcontainer.h"
#include "kv/bar.h"
#include "kv/barsection.h"
#include "kv/beat.h"
#include "kv/coreexception.h"
#include "kv/diagramcollection.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "scoreio/messagetext.h"

#include <algorithm>

namespace kv {

namespace {

// Cuts UTF-8 text to its first `max` characters; true when it was longer.
bool cut(std::string& text, int max)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
    // between characters. With max 2, "aéb" (four bytes) reaches its third character at byte 3 and
    // becomes "aé".
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (count == max) {
            text.resize(i);
            return true;
        }
        ++count;
    }
    return false;
}

} // namespace

// The budget is tested once, at the end, so the score's texts may already be cut when this throws.
int LayoutBudget::cutAndChargeTexts(Score& score)
{
    int cutCount = 0;
    long long bytes = 0;
    // Gives the text through set when it is cut; counts what is left.
    const auto limit = [&](std::string text, int max, const auto& set) {
        if (cut(text, max)) {
            ++cutCount;
            set(text);
        }
        bytes += (long long)text.size();
    };
    for (int t = 0; t < score.trackCount(); ++t) {
        Track& track = *score.track(t);
        limit(track.name(), MaxNameLength, [&](const std::string& s) { track.setName(s); });
        limit(track.shortName(), MaxNameLength,
              [&](const std::string& s) { track.setShortName(s); });
        for (int staff = 0; staff < track.staffCount(); ++staff) {
            for (int b = 0; b < track.barCount(); ++b) {
                // A missing bar or voice is passed over: the loop condition tests bar, and a null
                // voice gives an empty list of beats.
                const Bar* bar = track.bar(b, staff);
                for (int v = 0; bar && v < Bar::VoiceCount; ++v) {
                    const Voice* voice = bar->voice(v);
                    for (Beat* beat : voice ? voice->beats() : std::vector<Beat*>{}) {
                        limit(beat->freeText(), MaxTextLength,
                              [&](const std::string& s) { beat->setFreeText(s); });
                        limit(beat->chord(), MaxTextLength,
                              [&](const std::string& s) { beat->setChord(s); });
                        for (int line = 0; line < Beat::LyricsLines; ++line)
                            limit(beat->lyrics(line), MaxTextLength,
                                  [&](const std::string& s) { beat->setLyrics(line, s); });
                    }
                }
            }
        }
    }
    MasterTrack& master = *score.masterTrack();
    for (int b = 0; b < master.barCount(); ++b) {
        MasterBar& bar = *master.masterBar(b);
        if (!bar.hasSection())
            continue;
        // A copy is cut, and goes back in one setSection call only when the letter or the text
        // changed.
        BarSection section = *bar.section();
        const bool letter = cut(section.letter, MaxNameLength);
        const bool text = cut(section.text, MaxTextLength);
        if (letter || text) {
            cutCount += int(letter) + int(text);
            bar.setSection(section);
        }
        bytes += (long long)(section.letter.size() + section.text.size());
    }
    for (int id = 0; id < PropertyCount; ++id)
        limit(score.property(id), MaxTextLength,
              [&](const std::string& s) { score.setProperty(id, s); });
    for (int kind : {ScoreModel::FirstPageHeader, ScoreModel::FirstPageFooter, ScoreModel::Header,
                     ScoreModel::Footer}) {
        ScoreModel& model = *score.modelPrivate();
        limit(model.headerAndFooter(kind), MaxNameLength,
              [&](const std::string& s) { score.setHeaderAndFooter(kind, s); });
    }
    // The chord names and diagrams of the tracks are laid out in the page's chord block.
    long long chords = 0;
    for (int t = 0; t < score.trackCount(); ++t) {
        const Track& track = *score.track(t);
        chords += (long long)track.chordCollection().count() * ChordWeight +
                  (long long)track.diagramCollection().count() * DiagramWeight;
        // Names in the two collections are charged but not shortened, so they are not in the
        // returned count; each adds at most MaxTextLength bytes.
        for (const chord::ChordEntry& chord : track.chordCollection().items())
            bytes += (long long)std::min<std::size_t>(chord.name.size(), MaxTextLength);
        for (const chord::DiagramEntry& diagram : track.diagramCollection().items())
            bytes += (long long)std::min<std::size_t>(diagram.name.size(), MaxTextLength);
    }
    // Bytes are summed over the whole score before the division, so short texts count too: 100
    // lyrics of 3 bytes make 300 bytes, or 15 beats, while each alone would round down to 0.
    m_weight += bytes / TextPerBeat + chords;
    if (m_weight > MaxWeight)
        throwTooLarge();
    return cutCount;
}

std::string LayoutBudget::cutTextsWarning(int cut)
{
    if (cut == 0)
        return {};
    return std::to_string(cut) + (cut == 1 ? " text was" : " texts were") +
           " cut: a name, section letter, header or footer keeps its first " +
           std::to_string(MaxNameLength) + " characters, any other text its first " +
           groupedDigits(MaxTextLength);
}

// The track needs its bars, staves and stringed state before this call. 100 bars on 2 staves weigh
// 600, or 1200 on a stringed track; 3LL makes the whole product long long.
void LayoutBudget::chargeBars(const Track& track)
{
    charge(track, 3LL * track.barCount() * track.staffCount());
}

void LayoutBudget::chargeBeats(const Track& track, long long beats)
{
    charge(track, beats);
}

void LayoutBudget::chargeChordNotes(const Track& track, long long notes)
{
    charge(track, notes);
}

// A mark at the very start of bar 0 is left out: five marks with one there weigh 4. Without one,
// all five count.
void LayoutBudget::chargeTempoMarks(const MasterTrack& master)
{
    const AutomationContainer& automations = master.automations();
    const bool starting = automations.automation(Automation::Tempo, 0, 0.0) != nullptr;
    m_weight += automations.count(Automation::Tempo) - (starting ? 1 : 0);
    if (m_weight > MaxWeight)
        throwTooLarge();
}

void LayoutBudget::charge(const Track& track, long long weight)
{
    // A weight of exactly MaxWeight still passes.
    m_weight += track.isStringed() ? 2 * weight : weight;
    if (m_weight > MaxWeight)
        throwTooLarge();
}

// The weights of bars, chord notes and tempo marks and the doubling are written out in the text,
// so a change to chargeBars, chargeTempoMarks or charge needs one here too.
void LayoutBudget::throwTooLarge() const
{
    KV_THROW(m_source + " is too large to show: it holds more than " + groupedDigits(MaxWeight) +
             " beats (each bar of a staff counts as three beats, every note of a chord after its "
             "first as one, every tempo mark as one, every " +
             std::to_string(TextPerBeat) + " bytes of text as one, every chord name as " +
             std::to_string(ChordWeight) + " and every chord diagram as " +
             std::to_string(DiagramWeight) +
             ", and a stringed track's beats and bars count twice for its tablature)");
}

} // namespace kv
