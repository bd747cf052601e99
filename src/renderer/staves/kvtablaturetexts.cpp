/*
 * Collects the markings that a slash or tablature staff shows in bands above and below it, and
 * registers them with the system context. Header markings come from the score's first bar, while
 * collectBandElements handles one drawing offset of a bar and hands it to the slash or the
 * tablature collector. Both of these share the bank change and fermata helpers, under different
 * conditions. An element is a band kind, a side and an integer whose meaning depends on the kind:
 * a glyph, a letter, an interned text, a registered beat or a plain code.
 */
#include "renderer/staves/kvstringedtablaturerenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/instrumentbank.h"
#include "kv/instrumentcatalogue.h"
#include "kv/masterbar.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <set>
#include <utility>

namespace {

// The first and last fingering lanes of each hand and placement.
constexpr int FingeringRight6Band = FingeringRight1Band + 5;
constexpr int FingeringRight10Band = FingeringRight1Band + 9;
// Six or more entries can meet a short range: first kind plus 5 up to plus 9 is five lanes, so a
// sixth fingering placed there is dropped.
constexpr int FingeringLeft6Band = FingeringLeft1Band + 5;
constexpr int FingeringLeft10Band = FingeringLeft1Band + 9;

// The nearest note beat of the beat's voice before (direction -1) or after (+1) it, across
// bar lines; null when there is none.
const kv::Beat* nearestNoteBeat(const kv::Beat* beat, int direction)
{
    const int flags = kv::Beat::CrossBars;
    for (const kv::Beat* b = direction < 0 ? beat->previousBeat(flags) : beat->nextBeat(flags); b;
         b = direction < 0 ? b->previousBeat(flags) : b->nextBeat(flags)) {
        // Rests are stepped over, so a run of several rests finds the same note beats on both
        // sides.
        if (!b->isRest())
            return b;
    }
    return nullptr;
}

template <typename Test>
bool anyNote(const kv::Beat* beat, Test test)
{
    // nearestNoteBeat returns null at either end of the voice, and that counts as having no
    // matching note.
    if (!beat)
        return false;
    for (const kv::Note* note : beat->notes()) {
        if (test(note))
            return true;
    }
    return false;
}

// The beat that decides whether a bank change stands on its bar's first beat: a principal
// beat counts from the grace beat in front of it, a grace beat from the first of its group.
const kv::Beat* bankChangePosition(const kv::Beat* beat)
{
    if (beat->isGraced()) {
        const kv::Beat* first = beat;
        // The walk stops at the first beat that is not a grace beat, or at the end of the chain,
        // so the result is itself a grace beat.
        while (const kv::Beat* previous = first->previousBeat()) {
            if (!previous->isGraced())
                break;
            first = previous;
        }
        return first;
    }
    if (beat->isPrincipalBeat()) {
        if (const kv::Beat* grace = beat->firstBeatOfGracedGroup())
            return grace;
    }
    return beat;
}

QString bankName(const std::string& bankId)
{
    // An id the catalogue does not know is shown as it stands, so the band still gets a text.
    if (const kv::InstrumentBank* bank = kv::Core::instance().instruments().bank(bankId))
        return QString::fromStdString(bank->name());
    return QString::fromStdString(bankId);
}

} // namespace

void KVStringedTablatureRenderer::collectBarHeaderBandElements(int staff,
                                                               const kv::MasterBar* masterBar)
{
    // Capo and let-ring settings belong to the track, so they are written once, at the first bar
    // of the score.
    if (!m_system || !masterBar || isSlashStaff() || masterBar->index() != 0)
        return;
    const kv::Score* score = masterBar->score();
    const kv::Track* track = score ? score->track(m_system->currentTrack()) : nullptr;
    if (!track)
        return;
    // This must come before the capo test, which returns early and would drop the marking for a
    // track without a capo.
    if (track->hasLetRingThroughout())
        m_system->addBarBandElement(staff, 0, AutoLetRingBand, BandsAbove, 0);
    const int capo = track->capoFret();
    if (capo == 0)
        return;
    // Bit i stands for string number strings - i: on six strings, bit 0 is string 6 and bit 5 is
    // string 1.
    const unsigned held = track->partialCapoStringFlags();
    const int strings = track->stringCount();
    bool partial = false;
    // The capo counts as partial when some strings are held and at least one is not. An empty mask
    // or a full one gives the plain capo text.
    for (int i = 0; held != 0 && i < strings && !partial; ++i)
        partial = (held & (1u << i)) == 0;
    QString text;
    if (partial) {
        QStringList numbers;
        // Going from the high bit down lists the strings in ascending order. With six strings,
        // mask 0b000111, capo 2 and partial fret 3, the text ends in "partial capo. fret 5 on
        // strings 4,5,6", as the partial fret is counted from the capo.
        for (int i = 31; i >= 0; --i) {
            if (held & (1u << i))
                numbers << QString::number(strings - i);
        }
        text = QStringLiteral("Capo. fret %1, partial capo. fret %2 on string%3 ")
                   .arg(capo)
                   .arg(track->partialCapoFret() + capo)
                   .arg(std::popcount(held) > 1 ? QStringLiteral("s") : QString()) +
               numbers.join(QLatin1Char(','));
    } else {
        text = QStringLiteral("Capo. fret %1").arg(capo);
    }
    m_system->addBarBandElement(staff, 0, CapoBand, BandsAbove, m_system->internBandText(text));
}

void KVStringedTablatureRenderer::collectBandElements(int staff, const utils::rational& offset,
                                                      const kv::Bar* bar)
{
    // A simile bar gets no band elements from its own beats, whichever kind of staff this is.
    if (!bar || bar->isSimileBar())
        return;
    if (isSlashStaff())
        collectSlashBandElements(staff, offset, bar);
    else
        collectTablatureBandElements(staff, offset, bar);
}

void KVStringedTablatureRenderer::collectSlashBandElements(int staff, const utils::rational& offset,
                                                           const kv::Bar* bar)
{
    if (!m_system || !bar)
        return;
    for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(offset)) {
        if (beat->pickStroke() == 1 || beat->pickStroke() == 2)
            m_system->addBeatBandElement(
                staff, bar->index(), PickStrokeBand, BandsAbove, offset,
                beat->pickStroke() == 1 ? Glyph::pickStrokeUp : Glyph::pickStrokeDown, false);
    }
    // Bank changes and fermatas depend here on the track standing alone in the system; the
    // tablature collector tests instead whether the track shows notation.
    if (m_system->isCurrentTrackAlone()) {
        collectBankChanges(staff, offset, bar);
        collectFermatas(staff, bar);
    }
}

void KVStringedTablatureRenderer::collectTablatureBandElements(int staff,
                                                               const utils::rational& offset,
                                                               const kv::Bar* bar)
{
    if (!m_system || !bar)
        return;
    SystemContext* system = m_system;
    const int barIndex = bar->index();
    // Fixes staff, bar, side-independent arguments and offset for the beat elements below, so that
    // a call names just the kind, the side and the data.
    const auto element = [&](int kind, int group, int data) {
        system->addBeatBandElement(staff, barIndex, kind, group, offset, data, false);
    };
    const auto text = [&](int kind, const char* t) {
        element(kind, BandsAbove, system->internBandText(QString::fromLatin1(t)));
    };
    const bool notation = system->currentTrackShowsNotation();
    const bool slash = system->currentTrackShowsSlash();
    for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(offset)) {
        if (beat->hasFadding())
            element(FadeInBand, BandsAbove, beat->fadding());
        if (beat->vibratoWTremBar() == 1)
            element(RightHandVibratoBand, BandsAbove, 0);
        else if (beat->vibratoWTremBar() == 2)
            element(RightHandWideVibratoBand, BandsAbove, 0);
        if (beat->isSlapped())
            text(TapSlapPopBand, "S");
        if (beat->isPopped())
            text(TapSlapPopBand, "P");
        if (beat->hasRasgueado())
            element(RasgueadoBand, BandsAbove, 0);
        if (beat->hasWhammyBar()) {
            // A beat with its own whammy bar passes a handle from registerBandBeat as data; a beat
            // that merely continues one passes -1 instead.
            element(WholeWhammyBarBand, BandsAbove, system->registerBandBeat(*beat));
        } else if (beat->whammyBar().extend) {
            // At the start of a system the beat that began the whammy bar lies in an earlier bar,
            // so the search goes back across bar lines and registers that beat here again. If none
            // is found, nothing is added.
            if (barIndex == system->firstBar() && beat->index() == 0) {
                const kv::Beat* earlier = beat->previousBeat(kv::Beat::CrossBars);
                while (earlier && !earlier->hasWhammyBar())
                    earlier = earlier->previousBeat(kv::Beat::CrossBars);
                if (earlier)
                    element(WholeWhammyBarBand, BandsAbove, system->registerBandBeat(*earlier));
            } else {
                element(WholeWhammyBarBand, BandsAbove, -1);
            }
        }
        if (!notation && !slash)
            collectFingerings(staff, offset, bar, beat);
        // The slash collector registers the same strokes, so they are left out here when the track
        // shows a slash staff, which avoids showing them twice.
        if (!slash && (beat->pickStroke() == 1 || beat->pickStroke() == 2))
            element(PickStrokeBand, BandsAbove,
                    beat->pickStroke() == 1 ? Glyph::pickStrokeUp : Glyph::pickStrokeDown);
        // A rest carries the palm mute or let ring band on when the nearest note beats on both
        // sides have it. Muted, rest, muted gives the rest an element too; muted, rest, unmuted
        // does not.
        if (beat->isRest()) {
            const kv::Beat* before = nearestNoteBeat(beat, -1);
            const kv::Beat* after = nearestNoteBeat(beat, 1);
            const auto palmMuted = [](const kv::Note* n) { return n->hasPalmMute(); };
            const auto letRing = [](const kv::Note* n) { return n->hasLetRing(); };
            if (anyNote(before, palmMuted) && anyNote(after, palmMuted))
                element(PalmMuteBand, BandsAbove, 0);
            if (anyNote(before, letRing) && anyNote(after, letRing))
                element(LetRingBand, BandsAbove, 0);
        }
        // One letter per beat: the first origin note with a destination sets this, and the other
        // notes of the chord are then passed over.
        bool hopoRegistered = false;
        for (const kv::Note* note : beat->notes()) {
            // Either of the two lowest slide bits is enough.
            if (drawSlOnSlides() && (note->slideFlags() & 3) != 0)
                element(SlideBand, BandsAbove, 0);
            // The string number selects the band, giving eight kinds for strings 0 to 7; the upper
            // limit keeps the sum from running into the kinds that follow. On string 2, fret 5 to
            // 7 puts 'H' in HopoString0Band + 2, and fret 7 to 5 puts 'P' there.
            if (hopoMode() == 1 && !hopoRegistered && note->isHopoOrigin() && note->string() <= 7) {
                if (const kv::Note* next = note->hopoDestination()) {
                    element(HopoString0Band + note->string(), BandsAbove,
                            note->fret() < next->fret() ? 'H' : 'P');
                    hopoRegistered = true;
                }
            }
            if (note->hasPalmMute())
                element(PalmMuteBand, BandsAbove, 0);
            if (note->hasLetRing())
                element(LetRingBand, BandsAbove, 0);
            if (note->vibrato() == 1)
                element(VibratoBand, BandsAbove, 0);
            else if (note->vibrato() == 2)
                element(WideVibratoBand, BandsAbove, 0);
            if (note->isTapped())
                text(TapSlapPopBand, "T");
            // A tied note also looks at the first note of its chain, so the trill band lasts
            // through the tie.
            if (note->isTrilled() || note->firstNoteOfTieChain()->isTrilled())
                element(TrillBand, BandsAbove, 0);
            // A tie destination continues a harmonic already labelled at its start, so it gets no
            // second label.
            if (note->isHarmonic() && !note->isTieDestination()) {
                static const char* const labels[] = {nullptr, "A.H.", "P.H.",
                                                     "T.H.",  "S.H.", "Fdbk."};
                const int type = note->harmonic().type;
                // The range test keeps the index inside labels and off its null first entry. Type
                // 1 is labelled only when the style asks for minimal harmonic information.
                if (type >= 1 && type <= 5 && (type != 1 || m_style.minimalHarmonicInformation))
                    text(ArtificialHarmonicBand, labels[type]);
            }
        }
    }
    if (!notation) {
        collectBankChanges(staff, offset, bar);
        collectFermatas(staff, bar);
    }
}

void KVStringedTablatureRenderer::collectFingerings(int staff, const utils::rational& offset,
                                                    const kv::Bar* bar, const kv::Beat* beat)
{
    // (string, finger) pairs, unique and by string; one lane each, upward from the first
    // kind of the hand's placement. Lanes past the hand's last fingering kind are left out
    // rather than spilling into unrelated band kinds.
    std::set<std::pair<int, int>> right;
    std::set<std::pair<int, int>> left;
    for (const kv::Note* note : beat->notes()) {
        // Zero means that no fingering is written, so such a note takes up no lane.
        if (note->rightHandFingering() != 0)
            right.insert({note->string(), note->rightHandFingering()});
        if (note->leftHandFingering() != 0)
            left.insert({note->string(), note->leftHandFingering()});
    }
    const auto lanes = [&](const std::set<std::pair<int, int>>& entries, int first, int last,
                           int group, bool rightHand) {
        int kind = first;
        for (const auto& [string, finger] : entries) {
            if (kind > last)
                break;
            m_system->addBeatBandElement(
                staff, bar->index(), kind++, group, offset,
                rightHand ? rightFingeringGlyph(finger) : leftFingeringGlyph(finger), false);
        }
    };
    // The side decides the first lane as well as the group: the right hand has five lanes below
    // and ten above, the left hand ten below and five above.
    if (m_style.rightFingeringBelow)
        lanes(right, FingeringRight6Band, FingeringRight10Band, BandsBelow, true);
    else
        lanes(right, FingeringRight1Band, FingeringRight10Band, BandsAbove, true);
    if (m_style.leftFingeringBelow)
        lanes(left, FingeringLeft1Band, FingeringLeft10Band, BandsBelow, false);
    else
        lanes(left, FingeringLeft6Band, FingeringLeft10Band, BandsAbove, false);
}

void KVStringedTablatureRenderer::collectBankChanges(int staff, const utils::rational& offset,
                                                     const kv::Bar* bar)
{
    for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(offset)) {
        if (!beat->hasBankChange())
            continue;
        // A change at the very start of the score is not announced. If grace beats 0 and 1 open
        // the first bar and the change is on beat 1, its position goes back to beat 0 and it is
        // skipped.
        if (bar->index() == 0 && bankChangePosition(beat)->index() == 0)
            continue;
        m_system->addBeatBandElement(staff, bar->index(), BankChangeBand, BandsAbove, offset,
                                     m_system->internBandText(bankName(beat->bank())), false);
    }
}

// Takes no offset because fermatas are added as bar elements; calls for several offsets of one bar
// pass identical arguments.
void KVStringedTablatureRenderer::collectFermatas(int staff, const kv::Bar* bar)
{
    const kv::MasterBar* master = bar->masterBar();
    if (!master || !master->hasFermata())
        return;
    const auto& fermatas = master->fermatas();
    const bool anyBelow =
        std::any_of(fermatas.begin(), fermatas.end(), [](const auto& f) { return f.below; });
    if (std::any_of(fermatas.begin(), fermatas.end(), [](const auto& f) { return !f.below; }))
        m_system->addBarBandElement(staff, bar->index(), FermataBand, BandsAbove, 0);
    // Counts the voices that contain more than rests, since the choice below depends on how many
    // really sound.
    int voices = 0;
    for (int v = 0; v < bar->voiceCount(); ++v) {
        const kv::Voice* voice = bar->voice(v);
        voices += voice && !voice->isEmptyOrFullOfRests() ? 1 : 0;
    }
    // At most one element goes below, with data 1 for several sounding voices and 2 for a fermata
    // written below a single one. Two sounding voices and a fermata written above give both an
    // upper element and a lower one.
    if (voices >= 2)
        m_system->addBarBandElement(staff, bar->index(), FermataBand, BandsBelow, 1);
    else if (anyBelow)
        m_system->addBarBandElement(staff, bar->index(), FermataBand, BandsBelow, 2);
}
