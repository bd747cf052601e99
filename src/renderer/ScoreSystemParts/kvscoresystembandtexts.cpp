// The band elements a system registers itself: master-bar lanes of the first staff (endings,
// directions, sections, triplet feel, free time) and the text lanes of every beat (free texts,
// variations, lyrics, timers, and on stringed tracks pickups, chords, wah-wah and barres).
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/diagramcollection.h"
#include "kv/effectchain.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/staves/kvbeatgrouping.h"

namespace {

// The byte length is passed explicitly, so a zero byte inside the text does not cut it short.
QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// "1/2" for a half barre, then "B " and the fret in Roman numerals.
QString barreText(const kv::Beat& beat)
{
    QString text;
    // A barre string above zero marks the half barre: with fret 7 the text is "1/2B VII", without
    // it "B VII".
    if (beat.barreString() > 0)
        text += QStringLiteral("1/2");
    return text + QStringLiteral("B ") + toRomanNumerals(beat.barreFret());
}

// Hours appear only from 3600 seconds on, and the leading number is never padded: 75 gives "1:15",
// 3725 gives "1:02:05".
QString timerText(int seconds)
{
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds > 3599)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(two((seconds / 60) % 60), two(seconds % 60));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(two(seconds % 60));
}

// A knob value that changes: set on this beat and different from the previous beat's.
bool changes(int value, int previous)
{
    // -1 means no value is set here. Only the adjacent beat counts, so a 5 after an unset beat is
    // a change even if an earlier beat had 5 too.
    return value != -1 && value != previous;
}

} // namespace

// Takes the largest entry that still fits and subtracts it until nothing is left; the subtractive
// pairs sit in the table, so 14 becomes X, then IV. Zero gives an empty text. A negative number
// has to return early, because no entry would fit it and the loop would not end.
QString toRomanNumerals(int n)
{
    static const struct
    {
        int value;
        const char* letters;
    } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                 {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                 {5, "V"},    {4, "IV"},   {1, "I"}};
    QString text;
    if (n < 0)
        return text;
    while (n != 0) {
        for (const auto& entry : table) {
            if (entry.value <= n) {
                text += QLatin1String(entry.letters);
                n -= entry.value;
                // Starts again from the largest entry, which lets a letter repeat; the entry for 1
                // guarantees that each round makes progress.
                break;
            }
        }
    }
    return text;
}

// Registers the lanes that belong to a whole bar, all on staff 0 and above it. Triplet feel and
// free time are compared with the previous master bar, so they appear where they begin or change
// and not on each bar they cover.
void KVScoreSystem::collectMasterBarBands(const kv::MasterBar& master)
{
    const int b = master.index();
    if (master.hasAlternateEndings())
        addBarBandElement(0, b, AlternateEndingsBand, BandsAbove, 0);
    if (const kv::MasterTrack* track = master.parentMasterTrack();
        track && track->barHasDirection(b))
        addBarBandElement(0, b, DirectionBand, BandsAbove, 0);
    if (const kv::MasterBar::Section* section = master.section();
        section && (!section->letter.empty() || !section->text.empty())) {
        QString text = utf8(section->text);
        // The letter goes in front in brackets, with no space added: letter A and text Verse read
        // "[A]Verse".
        if (!section->letter.empty())
            text.prepend(QLatin1Char('[') + utf8(section->letter) + QLatin1Char(']'));
        // The text's index and a tag share one int, so the index has to stay clear of the tag's
        // bits to remain readable.
        addBarBandElement(0, b, MarkerBand, BandsAbove, internBandText(text) | 0x110000);
    }
    const kv::MasterBar* previous = master.previousMasterBar();
    if (!previous) {
        if (master.hasTripletFeel())
            addBarBandElement(0, b, TripletFeelBand, BandsAbove, master.tripletFeel());
    } else if (master.tripletFeel() != previous->tripletFeel()) {
        // Any difference counts, so the return to no triplet feel gets an element as well.
        addBarBandElement(0, b, TripletFeelBand, BandsAbove, master.tripletFeel());
    }
    if (master.hasFreeTime() && (!previous || !previous->hasFreeTime()))
        addBarBandElement(0, b, FreeTimeBand, BandsAbove, 0);
}

void KVScoreSystem::collectBeatTexts(int staff, const utils::rational& offset, const kv::Bar& bar)
{
    const int b = bar.index();
    const kv::Track* track = bar.parentTrack();
    auto add = [&](int kind, int group, int data) {
        addBeatBandElement(staff, b, kind, group, offset, data, false);
    };
    // True for the first of a track's adjacent staves. The range tests come first because they
    // protect the lookups at staff - 1 and staff.
    const bool opensTrack = staff <= 0 || staff >= m_staves.size() ||
                            m_staves[staff - 1].trackIndex != m_staves[staff].trackIndex;
    for (const kv::Beat* beat : bar.findBeatAtDrawingOffset(offset)) {
        if (beat->hasFreeText())
            add(FreeTextBand, beat->textPlacement() == kv::Note::Below ? BandsBelow : BandsAbove,
                internBandText(utf8(beat->freeText())));
        // The very first beat is skipped when it merely sets variation 0; a later change back to 0
        // is shown.
        if (beat->hasVariationChange() &&
            (beat->previousBeat(kv::Beat::CrossBars) || beat->variation() != 0)) {
            const kv::EffectChain* chain = track ? track->effectChain(beat->variation()) : nullptr;
            QString name = chain ? utf8(chain->name()) : QString();
            // Without a chain or a chain name the number is used, counted from one: variation 1
            // reads "Variation 2".
            if (name.isEmpty())
                name = QStringLiteral("Variation %1").arg(beat->variation() + 1);
            add(VariationBand, BandsAbove, internBandText(name));
        }
        if (!m_style.hideLyrics && KVBeatGrouping::printsLyrics(beat)) {
            for (int line = 0; line < kv::Beat::LyricsLines; ++line) {
                const std::string& lyrics = beat->lyrics(line);
                if (lyrics.empty())
                    continue;
                add(LyricsLine0Band - line, m_style.drawLyricsUpside ? BandsAbove : BandsBelow,
                    internBandText(utf8(lyrics)) | 0x120000);
            }
        }
        if (beat->hasTimer())
            add(TimerBand, BandsAbove, internBandText(timerText(beat->timer())) | int(0x800E0000u));
        // The lanes below are only for beats whose type has this bit; the texts above were already
        // added. Only this beat is skipped, not the others at the offset.
        if ((beat->type() & 0x100) == 0)
            continue;

        // Pickup changes against the previous beat: a knob marks a square, a new selector
        // position its text.
        if (const kv::Beat* previous = beat->previousBeat(kv::Beat::CrossBars)) {
            // -2 stands for no change, -1 for the square, anything else is the index of a text.
            int data = -2;
            for (int pickup = 0; pickup < 2; ++pickup) {
                if (changes(beat->pickupVolume(pickup), previous->pickupVolume(pickup)) ||
                    changes(beat->pickupTone(pickup), previous->pickupTone(pickup)))
                    data = -1;
            }
            // Tested after the knobs so that the position text replaces the square when both
            // change on one beat.
            if (changes(beat->pickupPosition(), previous->pickupPosition()))
                data = internBandText(QStringLiteral("Pickup pos. %1").arg(beat->pickupPosition()));
            if (data != -2)
                add(PickupBand, BandsAbove, data);
        }
        if (beat->hasChord() && track && track->diagramCollection().find(beat->chord())) {
            add(ChordNameBand, BandsAbove, internBandText(utf8(beat->chord())));
            // The diagram element carries the registered beat instead of a text.
            if (m_style.drawChordInScore)
                add(ChordDiagramBand, BandsAbove, registerBandBeat(*beat));
        } else if (beat->hasChord() && track && !m_showsNotation && opensTrack &&
                   track->chordCollection().find(beat->chord())) {
            // A name without a diagram stands over the notation staff; a track shown without
            // one has it over its first staff.
            add(ChordNameBand, BandsAbove, internBandText(utf8(beat->chord())));
        }
        if (beat->hasWahWah())
            add(WahWahBand, BandsAbove, beat->wahWah());
        if (beat->hasBarre()) {
            add(BarreBand, BandsAbove, internBandText(barreText(*beat)));
        } else if (beat->isRest()) {
            // The barre lane runs on through rests between two beats under the same barre.
            const kv::Beat* before = beat->previousBeat(kv::Beat::CrossBars);
            // Passes over any number of rests, across bar lines, to the nearest beat that sounds;
            // the search forward does the same. With fret 5 barres around two rests, both rests
            // get "B V".
            while (before && before->isRest())
                before = before->previousBeat(kv::Beat::CrossBars);
            const kv::Beat* after = beat->nextBeat(kv::Beat::CrossBars);
            while (after && after->isRest())
                after = after->nextBeat(kv::Beat::CrossBars);
            if (before && after && before->hasBarre() && after->hasBarre() &&
                before->barreString() == after->barreString() &&
                before->barreFret() == after->barreFret())
                add(BarreBand, BandsAbove, internBandText(barreText(*before)));
        }
    }
}
