// What the standard-notation staff tells the system about a bar before it is drawn: the band
// elements of the bar header and of each drawing offset, and how far each beat reaches around
// its x and above and below the staff.
#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/diagramcollection.h"
#include "kv/masterbar.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/dynamicsinforce.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/nearestnotebeats.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace {

int greatestDynamic(const kv::Bar* bar, const utils::rational& offset)
{
    return DynamicsInForce::greatestAt(bar, offset);
}

int dynamicGlyph(int value)
{
    return value >= 5 && value <= 12 ? Glyph::ppp + (value - 5) : int(Glyph::missing);
}

constexpr int WalkFlags = kv::Beat::CrossBars | kv::Beat::SkipGraces;

// Walks the voice beat by beat, only where no render context keeps the answers per bar.
const kv::Beat* nearestNonRest(const kv::Beat* beat, bool forward, bool skipGraces)
{
    auto step = [forward](const kv::Beat* b) {
        return forward ? b->nextBeat(kv::Beat::CrossBars) : b->previousBeat(kv::Beat::CrossBars);
    };
    const kv::Beat* b = step(beat);
    while (b && (b->isRest() || (skipGraces && b->isGraced())))
        b = step(b);
    return b;
}

bool hasLetRingNote(const kv::Beat* beat)
{
    for (const kv::Note* note : beat->notes()) {
        if (note->hasLetRing())
            return true;
    }
    return false;
}

} // namespace

const KVStandardNotationRenderer::NotesAround&
KVStandardNotationRenderer::notesAround(const kv::Bar* bar, int voice, const kv::Beat* beat)
{
    // Made for a whole voice of the bar at its first rest, in one pass each way, so that a bar of
    // many rests costs its length and not its length squared.
    std::vector<NotesAround>& around = m_notesAround[size_t(voice)];
    if (m_notesAroundBar != bar) {
        m_notesAroundBar = bar;
        for (std::vector<NotesAround>& v : m_notesAround)
            v.clear();
    }
    const kv::Voice* beats = bar->voice(voice);
    const int count = beats ? beats->beatCount() : 0;
    if (around.size() != size_t(count) && count > 0) {
        around.assign(size_t(count), NotesAround());
        RenderContext* context = m_system ? m_system->context() : nullptr;
        const kv::Beat* first = beats->beat(0);
        const kv::Beat* last = beats->beat(count - 1);
        NearestNoteBeats* table = context ? &context->nearestNoteBeats() : nullptr;
        const kv::Beat* before = table ? table->lastBefore(bar, voice, NearestNoteBeats::AnyBeat)
                                       : nearestNonRest(first, false, false);
        const kv::Beat* solid = table ? table->lastBefore(bar, voice, NearestNoteBeats::SkipGraces)
                                      : nearestNonRest(first, false, true);
        for (int i = 0; i < count; ++i) {
            around[size_t(i)].before = before;
            around[size_t(i)].beforeSkippingGraces = solid;
            const kv::Beat* b = beats->beat(i);
            if (!b->isRest()) {
                before = b;
                if (!b->isGraced())
                    solid = b;
            }
        }
        const kv::Beat* after =
            table ? table->firstAfter(bar, voice) : nearestNonRest(last, true, false);
        for (int i = count - 1; i >= 0; --i) {
            around[size_t(i)].after = after;
            if (!beats->beat(i)->isRest())
                after = beats->beat(i);
        }
    }
    static const NotesAround none;
    const int i = beat->index();
    return i >= 0 && i < int(around.size()) && beats->beat(i) == beat ? around[size_t(i)] : none;
}

int KVStandardNotationRenderer::previousDynamicByWalkingBack(const kv::Beat* beat)
{
    for (const kv::Beat* b = beat ? beat->previousBeat(WalkFlags) : nullptr; b;
         b = b->previousBeat(WalkFlags)) {
        if (const int g = greatestDynamic(b->bar(), b->drawingOffset()))
            return g;
    }
    return 0;
}

int KVStandardNotationRenderer::previousDynamic(const kv::Beat* beat)
{
    if (!beat || !beat->parentVoice())
        return 0;
    const int voice = beat->parentVoice()->index();
    const kv::Bar* bar = beat->bar();
    const auto it = m_dynamicCarry.find({bar->parentTrack(), bar->staffIndex()});
    if (it != m_dynamicCarry.end()) {
        const DynamicCarry& carry = it->second;
        const bool inOrder = carry.bar < bar->index() ||
                             (carry.bar == bar->index() && carry.offset < beat->drawingOffset());
        if (inOrder && carry.last[size_t(voice)] &&
            carry.last[size_t(voice)] == beat->previousBeat(WalkFlags))
            return carry.value[size_t(voice)];
    }
    RenderContext* renderer = m_system ? m_system->context() : nullptr;
    if (!renderer)
        return previousDynamicByWalkingBack(beat);
    // Back to the bar's start, then the value carried into the bar.
    for (const kv::Beat* b = beat->previousBeat(kv::Beat::SkipGraces); b;
         b = b->previousBeat(kv::Beat::SkipGraces)) {
        if (const int g = greatestDynamic(bar, b->drawingOffset()))
            return g;
    }
    return renderer->dynamicsInForce().atBarStart(bar, voice);
}

void KVStandardNotationRenderer::carryDynamics(const kv::Bar* bar, const utils::rational& offset)
{
    DynamicCarry& carry = m_dynamicCarry[{bar->parentTrack(), bar->staffIndex()}];
    // The carry is only good while bars and offsets come in order; a new walk starts afresh.
    if (carry.bar > bar->index() || (carry.bar == bar->index() && !(carry.offset < offset)))
        carry = DynamicCarry();
    const int here = greatestDynamic(bar, offset);
    // Ask for the values before this offset while the carry still describes the previous one:
    // moved on first, it would never answer and every beat would walk back to the bar's start.
    std::array<const kv::Beat*, 4> beats{};
    std::array<int, 4> before{};
    for (int v = 0; v < 4; ++v) {
        const kv::Beat* beat = bar->findBeatAtDrawingOffset(offset, v);
        if (!beat || beat->isGraced())
            continue;
        beats[size_t(v)] = beat;
        before[size_t(v)] = here != 0 ? 0 : previousDynamic(beat);
    }
    carry.bar = bar->index();
    carry.offset = offset;
    for (int v = 0; v < 4; ++v) {
        if (!beats[size_t(v)])
            continue;
        carry.last[size_t(v)] = beats[size_t(v)];
        carry.value[size_t(v)] = here != 0 ? here : before[size_t(v)];
    }
}

void KVStandardNotationRenderer::collectBarHeaderBandElements(int staff,
                                                              const kv::MasterBar* master)
{
    SystemContext* system = m_system;
    if (!system || !master || staff < 0 || staff >= system->staves().size())
        return;
    const kv::Score* score = system->scoreView() ? system->scoreView()->parentScore() : nullptr;
    const kv::Track* track = score ? score->track(system->staves()[staff].trackIndex) : nullptr;
    if (!track)
        return;
    if (system->isCurrentTrackAlone() && master->index() == 0) {
        if (track->hasLetRingThroughout())
            system->addBarBandElement(staff, 0, AutoLetRingBand, BandsAbove, 0);
        const int capo = track->capoFret();
        if (track->isStringed() && capo != 0) {
            const int strings = track->stringCount();
            const unsigned flags = track->partialCapoStringFlags();
            bool partial = false;
            for (int i = 0; i < strings && flags != 0; ++i)
                partial = partial || (flags & (1u << i)) == 0;
            QString text;
            if (partial) {
                text = QStringLiteral("Capo. fret %1, partial capo. fret %2 on string%3 ")
                           .arg(capo)
                           .arg(track->partialCapoFret() + capo)
                           .arg(std::popcount(flags) > 1 ? QStringLiteral("s") : QString());
                QStringList numbers;
                for (int i = strings - 1; i >= 0; --i) {
                    if (flags & (1u << i))
                        numbers << QString::number(strings - i);
                }
                text += numbers.join(QLatin1Char(','));
            } else {
                text = QStringLiteral("Capo. fret %1").arg(capo);
            }
            system->addBarBandElement(staff, 0, CapoBand, BandsAbove,
                                      BandTextWord::make(system->internBandText(text), 12));
        }
    }
    if (master->hasFermata()) {
        const auto& fermatas = master->fermatas();
        const bool anyBelow =
            std::any_of(fermatas.begin(), fermatas.end(), [](const auto& f) { return f.below; });
        const bool anyAbove =
            std::any_of(fermatas.begin(), fermatas.end(), [](const auto& f) { return !f.below; });
        const kv::Bar* bar = master->barOfTrack(track);
        const bool barRest = bar && isSilentBar(*bar);
        if (anyAbove)
            system->addBarBandElement(staff, master->index(), FermataBand, BandsAbove,
                                      FermataElement::make(0, barRest));
        int playing = 0;
        for (int v = 0; bar && v < 4; ++v) {
            const kv::Voice* voice = bar->voice(v);
            playing += voice && !voice->isEmptyOrFullOfRests() ? 1 : 0;
        }
        // Two voices mirror every sign under the staff; one voice only those written there.
        if (playing >= 2)
            system->addBarBandElement(staff, master->index(), FermataBand, BandsBelow,
                                      FermataElement::make(1, barRest));
        else if (anyBelow)
            system->addBarBandElement(staff, master->index(), FermataBand, BandsBelow,
                                      FermataElement::make(2, barRest));
    }
}

namespace {

// The band group of a beat's mark: the side the first of its notes that writes one gives, else
// the usual group.
int markGroup(const kv::Beat* beat, int (kv::Note::*placement)() const, int usual)
{
    for (const kv::Note* note : beat->notes()) {
        const int side = (note->*placement)();
        if (side != kv::Note::UsualSide)
            return side == kv::Note::Below ? BandsBelow : BandsAbove;
    }
    return usual;
}

} // namespace

struct KVStandardNotationRenderer::BandElementSink
{
    SystemContext* system;
    int staff;
    int bar;
    utils::rational offset;
    bool stringed;
    bool alone;

    void add(int kind, int group, int data) const
    {
        system->addBeatBandElement(staff, bar, kind, group, offset, data, false);
    }
};

void KVStandardNotationRenderer::collectBandElements(int staff, const utils::rational& offset,
                                                     const kv::Bar* bar)
{
    SystemContext* system = m_system;
    if (!system || !bar || bar->isSimileBar())
        return;
    const BandElementSink sink{system,
                               staff,
                               bar->index(),
                               offset,
                               (bar->type() & 0x100) != 0,
                               system->isCurrentTrackAlone()};
    const kv::BeatsAtOffset beats = bar->findBeatAtDrawingOffset(offset);
    if (sink.stringed && sink.alone)
        collectPickStrokes(sink, beats);
    collectDynamic(sink, bar);
    carryDynamics(bar, offset);
    collectFingeringLanes(sink, beats);
    for (int v = 0; v < 4; ++v) {
        const kv::Beat* x = bar->findBeatAtDrawingOffset(offset, v);
        if (!x)
            continue;
        collectVoiceSpanMarks(sink, bar, v, x);
        collectVoiceNoteMarks(sink, x);
        const kv::Track* track = bar->parentTrack();
        if (x->hasChord() && (x->type() & 0x200) && track &&
            track->chordCollection().find(x->chord()))
            sink.add(ChordNameBand, BandsAbove,
                     system->internBandText(QString::fromStdString(x->chord())));
    }
}

void KVStandardNotationRenderer::collectPickStrokes(const BandElementSink& sink,
                                                    const kv::BeatsAtOffset& beats)
{
    for (const kv::Beat* beat : beats) {
        const int group = markGroup(beat, &kv::Note::technicalPlacement, BandsAbove);
        if (beat->pickStroke() == 1)
            sink.add(PickStrokeBand, group, Glyph::pickStrokeUp);
        else if (beat->pickStroke() == 2)
            sink.add(PickStrokeBand, group, Glyph::pickStrokeDown);
    }
}

void KVStandardNotationRenderer::collectDynamic(const BandElementSink& sink, const kv::Bar* bar)
{
    const utils::rational& offset = sink.offset;
    const NotationBarEntry* entry = barEntry(bar);
    if (!entry || !entry->beatsByOffset.count(offset))
        return;
    const int value = greatestDynamic(bar, offset);
    const kv::Beat* last = nullptr;
    // An accented dynamic ("sfz", "fp") is written as it stands, even at the level in force,
    // and so is a dynamic the score writes as a mark of its own.
    int mark = kv::Beat::PlainDynamic;
    bool written = false;
    for (const kv::Beat* beat : entry->beatsByOffset.at(offset)) {
        if (DynamicsInForce::setsLevel(beat)) {
            last = beat;
            if (beat->dynamic() == value && beat->dynamicMark() != kv::Beat::PlainDynamic)
                mark = beat->dynamicMark();
            written = written || (beat->dynamic() == value && beat->isDynamicWritten());
        }
    }
    const int previous = last ? previousDynamic(last) : 0;
    bool show = value != 0 && (value != previous || mark != kv::Beat::PlainDynamic || written) &&
                !m_style.hideDynamics;
    const kv::Bar* before = bar->previousBar();
    if (show && sink.bar != 0 && before && before->isSimileBar() &&
        offset == bar->firstDrawingOffset()) {
        while (before && before->isSimileBar())
            before = before->previousBar();
        const kv::Beat* lastBeat = before ? before->lastBeat() : nullptr;
        if (lastBeat && !lastBeat->isRest()) {
            int g = 0;
            for (const kv::Beat* x : before->findBeatAtDrawingOffset(lastBeat->drawingOffset()))
                g = std::max(g, x->dynamic());
            show = g != value;
        }
    }
    // A dynamic the score writes in letters of its own stands as written.
    std::string text;
    // Under the staff unless a beat that writes the dynamic puts it above.
    int group = BandsBelow;
    for (const kv::Beat* beat : entry->beatsByOffset.at(offset)) {
        if (!beat || beat->isGraced())
            continue;
        if (!beat->dynamicText().empty() && text.empty())
            text = beat->dynamicText();
        if ((beat->dynamic() != 0 || !beat->dynamicText().empty()) &&
            beat->dynamicPlacement() == kv::Note::Above)
            group = BandsAbove;
    }
    if (!text.empty() && !m_style.hideDynamics)
        sink.add(DynamicsBand, group,
                 DynamicMarkElement::makeText(
                     sink.system->internBandText(QString::fromStdString(text))));
    else if (show)
        sink.add(DynamicsBand, group,
                 mark != kv::Beat::PlainDynamic ? DynamicMarkElement::make(mark)
                                                : dynamicGlyph(value));
}

namespace {

// One fingering lane: its data word and the side the score writes it on.
struct FingeringLane
{
    int word;
    int side;
};

// The lanes of each note, by note, highest pitch first: the fingers of one hand in the order
// written. A hand with several fingers written on a note takes the lanes even where the style
// puts fingerings beside the heads (mode 1).
template <typename GlyphOfFinger>
std::map<int, std::vector<FingeringLane>>
fingeringLanesOf(const kv::BeatsAtOffset& beats, bool rightHand, int mode, GlyphOfFinger glyph)
{
    std::map<int, std::vector<FingeringLane>> lanes;
    for (const kv::Beat* beat : beats) {
        for (const kv::Note* note : beat->notes()) {
            const int first = rightHand ? note->rightHandFingering() : note->leftHandFingering();
            const bool stacked = note->hasFurtherFingering(rightHand);
            if (!first || (mode == 1 && !stacked))
                continue;
            std::vector<FingeringLane> fingers{{glyph(first), note->technicalPlacement()}};
            for (const kv::Note::FurtherFingering& f : note->furtherFingerings()) {
                if (f.rightHand != rightHand)
                    continue;
                if (f.joint == kv::Note::FurtherFingering::Stacked ||
                    FingeringWord::joint(fingers.back().word) != FingeringWord::Single)
                    fingers.push_back({glyph(f.finger), f.placement});
                else
                    fingers.back().word =
                        FingeringWord::make(fingers.back().word, glyph(f.finger),
                                            f.joint == kv::Note::FurtherFingering::Substitution
                                                ? FingeringWord::Substitution
                                                : FingeringWord::Alternate);
            }
            lanes[-note->soundingPitch()] = std::move(fingers);
        }
    }
    return lanes;
}

} // namespace

// Each side counts its own lanes outwards from the staff, so that a note's first finger always
// takes the lane nearest the notes: over the staff from the first lane up, under it from the
// fifth lane down (the higher lane stands higher on either side). From the staff out: the notes
// nearest it first, each note's fingers in the order written. Five lanes a side, past them the
// farthest one; up to ten when a note stacks its fingers on that side.
void KVStandardNotationRenderer::collectFingeringLanes(const BandElementSink& sink,
                                                       const kv::BeatsAtOffset& beats) const
{
    for (const bool rightHand : {false, true}) {
        const int mode =
            rightHand ? m_style.rightFingeringPositionSN : m_style.leftFingeringPositionSN;
        const int firstKind = rightHand ? FingeringRight1Band : FingeringLeft1Band;
        const auto fingerings = fingeringLanesOf(beats, rightHand, mode, [&](int finger) {
            return rightHand ? rightFingeringGlyph(finger) : leftFingeringGlyph(finger);
        });
        for (const bool below : {false, true}) {
            std::vector<int> words;
            bool stack = false;
            const auto take = [&](const std::vector<FingeringLane>& note) {
                size_t taken = 0;
                for (const FingeringLane& lane : note) {
                    const bool laneBelow =
                        lane.side != kv::Note::UsualSide ? lane.side == kv::Note::Below : mode != 0;
                    if (laneBelow == below) {
                        words.push_back(lane.word);
                        ++taken;
                    }
                }
                stack = stack || taken > 1;
            };
            if (below) {
                for (auto it = fingerings.begin(); it != fingerings.end(); ++it)
                    take(it->second);
            } else {
                for (auto it = fingerings.rbegin(); it != fingerings.rend(); ++it)
                    take(it->second);
            }
            const int top = stack ? std::clamp(int(words.size()) - 1, 4, 9) : 4;
            for (int i = 0; i < int(words.size()); ++i) {
                const int lane = below ? std::max(top - i, 0) : std::min(i, top);
                sink.add(firstKind + lane, below ? BandsBelow : BandsAbove, words[size_t(i)]);
            }
        }
    }
}

// The marks of a voice's beat that stand over a stretch of the bar: rasgueado, hairpins, wah,
// octave signs, bank changes, let ring, the whammy bar's vibrato and fade-ins.
void KVStandardNotationRenderer::collectVoiceSpanMarks(const BandElementSink& sink,
                                                       const kv::Bar* bar, int v, const kv::Beat* x)
{
    if (sink.stringed && x->hasRasgueado())
        sink.add(RasgueadoBand, BandsAbove, 0);
    // A hairpin stands under the staff unless the score writes it above.
    const auto hairpinGroup = [](const kv::Beat* beat) {
        return beat->hairpinPlacement() == kv::Note::Above ? BandsAbove : BandsBelow;
    };
    if (x->hairpin() != 0) {
        sink.add(CrescendoBand, hairpinGroup(x), x->hairpin());
    } else if (x->isRest()) {
        const NotesAround& around = notesAround(bar, v, x);
        if (around.before && around.after && around.before->hairpin() != 0 &&
            around.before->hairpin() == around.after->hairpin())
            sink.add(CrescendoBand, hairpinGroup(around.before), around.before->hairpin());
    }
    if (x->hasWahWah())
        sink.add(WahWahBand, BandsAbove, x->wahWah());

    // A rest takes the octave sign of the last note before it. Signs that raise the notes
    // stand above the staff, those that lower them below it.
    const kv::Beat* source = x;
    if (x->isRest()) {
        if (const kv::Beat* p = notesAround(bar, v, x).beforeSkippingGraces)
            source = p;
    }
    switch (source->ottavia()) {
    case -1:
        sink.add(Ottava8vaBand, BandsAbove, 0);
        break;
    case 1:
        sink.add(Ottava8vbBand, BandsBelow, 0);
        break;
    case -2:
        sink.add(Ottava15maBand, BandsAbove, 0);
        break;
    case 2:
        sink.add(Ottava15mbBand, BandsBelow, 0);
        break;
    default:
        break;
    }

    if (x->hasBankChange()) {
        // A bank change on the first beat of the track, graces in front included, is the
        // track's own sound.
        const kv::Beat* reached = x;
        if (x->isPrincipalBeat() && x->firstBeatOfGracedGroup())
            reached = x->firstBeatOfGracedGroup();
        if (sink.bar != 0 || reached->index() != 0)
            sink.add(BankChangeBand, BandsAbove,
                     sink.system->internBandText(QString::fromStdString(x->bank())));
    }

    if (sink.alone) {
        if (x->isRest()) {
            const NotesAround& around = notesAround(bar, v, x);
            if (around.before && around.after && hasLetRingNote(around.before) &&
                hasLetRingNote(around.after))
                sink.add(LetRingBand, BandsAbove, 0);
        }
        for (const kv::Note* note : x->notes()) {
            if (note->hasLetRing())
                sink.add(LetRingBand, BandsAbove, 0);
        }
    }
    if (x->type() & 0x100) {
        if (x->vibratoWTremBar() == 1)
            sink.add(RightHandVibratoBand, BandsAbove, 0);
        else if (x->vibratoWTremBar() == 2)
            sink.add(RightHandWideVibratoBand, BandsAbove, 0);
    }
    if (sink.alone && x->hasFadding())
        sink.add(FadeInBand, BandsAbove, x->fadding());
}

// The marks of a voice's beat written on its notes: slides, hammer-on letters, vibratos,
// trills (a tied note carries its first note's trill) and ornaments.
void KVStandardNotationRenderer::collectVoiceNoteMarks(const BandElementSink& sink,
                                                       const kv::Beat* x) const
{
    int ornament = 0;
    int ornamentGroup = BandsAbove;
    bool hopo = false;
    for (const kv::Note* note : x->notes()) {
        if (sink.stringed) {
            if (m_drawSlOnSlides && (note->slideFlags() & 3))
                sink.add(SlideBand, BandsAbove, 0);
            if ((m_hopoMode & 1) && note->isHopoOrigin() && note->hopoDestination() && !hopo) {
                hopo = true;
                const kv::Note* next = note->nextNote(kv::Beat::CrossBars);
                const bool up = next && note->fret() < next->fret();
                sink.add(HopoString0Band + note->string(), BandsAbove, up ? 'H' : 'P');
            }
        }
        // Ornaments stand above the staff unless the score writes them below.
        const int group = note->ornamentPlacement() == kv::Note::Below ? BandsBelow : BandsAbove;
        if (note->vibrato() == 1)
            sink.add(VibratoBand, group, 0);
        else if (note->vibrato() == 2)
            sink.add(WideVibratoBand, group, 0);
        const kv::Note* first = note;
        while (first->isTieDestination()) {
            const kv::Note* p = first->previousNote(kv::Beat::CrossBars);
            if (!p)
                break;
            first = p;
        }
        if (note->isTrilled())
            sink.add(TrillBand, group, 0);
        else if (first->isTrilled())
            sink.add(TrillBand,
                     first->ornamentPlacement() == kv::Note::Below ? BandsBelow : BandsAbove, 0);
        if (note->ornament() != 0) {
            ornament = note->ornament();
            ornamentGroup = group;
        }
    }
    if (ornament >= 1 && ornament <= 4)
        sink.add(OrnamentBand, ornamentGroup, Glyph::Grupetto + ornament - 1);
}

void KVStandardNotationRenderer::beatHorizontalExtent(const utils::rational& offset,
                                                      const kv::Bar* bar, int voice, int* left,
                                                      int* right, int* accidentals,
                                                      utils::rational* length)
{
    *left = 0;
    *right = 0;
    *accidentals = 0;
    *length = utils::rational();
    const NotationBeatLayout& found = layoutAtOffset(offset, bar, voice);
    if (&found == &startupEmptyLayout())
        return;
    NotationBeatLayout& r = const_cast<NotationBeatLayout&>(found);
    *length = r.length;
    const int ls = lineSpacing();
    const int glyph = layoutGlyph(r);
    const QPointF a = glyphLeftAnchor(glyph);
    const QPointF z = glyphRightAnchor(glyph);
    const QRectF ink = glyphInkRect(glyph);
    const bool down = r.has(StemDownFlag);
    int l = 0;
    int w = 0;
    if (r.isRest() && r.noteValue >= 9 && r.noteValue <= 12) {
        const QRectF hooked = hookedRestInk(QRectF(QPointF(-a.x(), 0.0), ink.size()), r.noteValue);
        l = int(std::floor(hooked.left()));
        w = int(std::ceil(hooked.right()));
    } else if (r.isRest()) {
        l = int(-a.x());
        w = int(ink.width() - a.x());
    } else if (r.has(DisplacedHeadsFlag)) {
        l = int(-z.x());
        w = int(ink.width() - a.x());
    } else {
        const double x = down ? a.x() : z.x();
        l = int(-x);
        w = int(ink.width() - x);
    }
    if (!r.isRest() && r.noteValue <= 1) {
        l -= breveBarRoom();
        w += breveBarRoom();
    }
    r.left = l;
    r.right = w;
    int h = 0;
    int extent = 0;
    if (!r.isRest()) {
        // Placement centres plain heads on the beat, but where a voice at the offset has a
        // displaced column every voice takes the smallest of those shifts and 0.
        if (m_style.alignNotes) {
            const auto centring = [this](const NotationBeatLayout& record) {
                const double half = glyphInkRect(layoutGlyph(record)).width() / 2.0;
                return record.has(StemDownFlag) ? -half : half;
            };
            bool displaced = false;
            double shared = 0.0;
            for (int v = 0; v < 4; ++v) {
                const NotationBeatLayout& other = layoutAtOffset(offset, bar, v);
                if (&other == &startupEmptyLayout() || other.isRest() || other.lines.empty())
                    continue;
                displaced = displaced || other.has(DisplacedHeadsFlag);
                if (!other.has(DisplacedHeadsFlag))
                    shared = std::min(shared, centring(other));
            }
            h = int(displaced ? shared : centring(r));
            l += h;
            w += h;
        }
        // A chord standing beside another voice's heads.
        w += int(std::ceil(r.voiceShift));
        if (r.accidentalsWidth != 0)
            extent =
                int((m_style.accidentalSpaceAfter + m_style.accidentalSpaceBefore) * float(ls)) +
                r.accidentalsWidth;
        if (r.has(ArpeggioFlag)) {
            const int arpeggio = int(glyphInkRect(Glyph::arpeggio).width());
            extent = extent != 0 ? extent + ls / 2 + arpeggio : arpeggio + ls;
        }
    }
    if (r.dots != 0) {
        const int dots = ((r.dots + 1) * ls) / 2;
        w += dots;
        r.right += dots;
    }
    if (r.has(GhostFlag)) {
        l -= int(glyphBox(Glyph::OpenParenthesisGhost).width());
        w += int(glyphBox(Glyph::CloseParenthesisGhost).width());
    }
    const bool grace = r.graceType != 0;
    const bool grouped = grace ? r.has(InGraceGroupFlag) : r.has(BeamedFlag);
    if (!grouped && r.noteValue >= 5) {
        const int flag = grace ? int(Glyph::flagGrace) : int(Glyph::flag);
        w = std::max(w, h + int(glyphInkRect(flag).width()));
    }
    *left = std::min(l, 0);
    *right = std::max(w, 0);
    *accidentals = std::max(extent, 0) + midBarClefRoom(bar, offset);
}

std::pair<int, int> KVStandardNotationRenderer::restVerticalExtent(const NotationBeatLayout& r)
{
    const int ls = lineSpacing();
    const int glyph = layoutGlyph(r);
    const QPointF anchor = glyphLeftAnchor(glyph);
    const QRectF ink = glyphInkRect(glyph);
    const int y = lineZeroOffset() + restLine(r) * ls + r.restOffsetY;
    int t = int(y - anchor.y() + ink.y());
    int u = int(t + ink.height());
    // A hooked rest grows a space upward for every second hook beyond four, and its stem
    // reaches down a space for every hook beyond four.
    if (r.noteValue >= 9 && r.noteValue <= 12) {
        const int hooks = r.noteValue - 4;
        t -= ((hooks - 1) / 2 - 1) * ls;
        u = t + (hooks - 1) * ls + int(glyphInkRect(Glyph::eighthRest).height());
    }
    if (r.voice >= 1)
        u += 3 * ls;
    if (r.has(TupletFlag)) {
        if (r.voice >= 1)
            u += 3 * ls;
        else
            t -= 3 * ls;
    }
    return {t, u};
}

void KVStandardNotationRenderer::beatVerticalExtent(const utils::rational& offset,
                                                    const kv::Bar* bar, int voice, int* a, int* b,
                                                    int* top, int* bottom)
{
    const NotationBeatLayout& found = layoutAtOffset(offset, bar, voice);
    if (&found == &startupEmptyLayout())
        return;
    NotationBeatLayout& r = const_cast<NotationBeatLayout&>(found);
    const int ls = lineSpacing();
    const int zero = lineZeroOffset();
    const bool down = r.has(StemDownFlag);
    int t = 0;
    int u = 0;
    if (r.isRest()) {
        std::tie(t, u) = restVerticalExtent(r);
    } else if (!r.lines.empty()) {
        const int first = *r.lines.begin();
        const int last = *r.lines.rbegin();
        // A lone flagged stem is drawn to the flagged length, not to the length placement gave
        // it to hold its flags: it reaches as far as it is drawn, and half a space beyond.
        const bool grouped = r.has(r.graceType != 0 ? InGraceGroupFlag : BeamedFlag);
        std::optional<int> flaggedTip;
        if (r.noteValue >= 5 && !grouped) {
            QLineF stem;
            flaggedStemEnd(r, stem, QPointF(), float(ls));
            flaggedTip = int(down ? std::ceil(stem.y2()) : std::floor(stem.y2())) - zero;
        }
        t = ((first - 1) * ls) / 2;
        u = ((last + 1) * ls) / 2;
        r.topLineY = float(t);
        r.bottomLineY = float(u);
        if (flaggedTip) {
            if (down)
                u = std::max(u, *flaggedTip + ls / 2);
            else
                t = std::min(t, *flaggedTip - ls / 2);
        } else if (r.noteValue >= 3) {
            const int d = r.stemLength - int(r.bottomLineY - r.topLineY) + ls;
            if (down)
                u += d;
            else
                t -= d;
        } else if (r.noteValue == 0) {
            // The long's stem.
            if (down)
                u += 3 * ls;
            else
                t -= 3 * ls;
        }
        int marks = 0;
        for (NotationFlag flag : {AccentFlag, StrongAccentFlag, StaccatoFlag, StaccatissimoFlag,
                                  TenutoFlag, HarmonicCircleFlag})
            marks += r.has(flag) ? 1 : 0;
        const NotationBarEntry* entry = barEntry(bar);
        const int tapped = r.has(TappedFlag) ? 1 : 0;
        if (marks > 0 && entry && entry->voices.size() == 1) {
            // A single voice's marks stand next to its heads: they reach as far as they are
            // drawn, the staff at least.
            double markTop = 0;
            double markBottom = 4 * ls;
            for (const HeadSideMark& mark : headSideMarks(r)) {
                const double half = headSideMarkHalfHeight(mark.glyph);
                markTop = std::min(markTop, mark.line * ls / 2.0 - half);
                markBottom = std::max(markBottom, mark.line * ls / 2.0 + half);
            }
            t = std::min(t, int(std::floor(markTop))) - tapped * ls;
            u = std::max(u, int(std::ceil(markBottom)));
        } else {
            const bool marksAbove = r.articulationSide != kv::Note::UsualSide
                                        ? r.articulationSide == kv::Note::Above
                                        : down;
            const int above = tapped + (marksAbove ? marks : 0);
            const int below = marksAbove ? 0 : marks;
            t = std::min(t, 0) - above * ls;
            u = std::max(u, 4 * ls) + below * ls;
        }
    }
    // Accidentals reach further above a high head and below a low one than the head itself.
    if (!r.isRest()) {
        const bool grace = r.graceType != 0;
        const std::pair<const QVector<QPointF>*, int> accidentals[] = {
            {&r.sharpPositions, grace ? Glyph::sharpGrace : Glyph::sharp},
            {&r.doubleSharpPositions, grace ? Glyph::doubleSharpGrace : Glyph::doubleSharp},
            {&r.flatPositions, grace ? Glyph::flatGrace : Glyph::flat},
            {&r.doubleFlatPositions, grace ? Glyph::doubleFlatGrace : Glyph::doubleFlat},
            {&r.naturalPositions, grace ? Glyph::naturalGrace : Glyph::natural},
        };
        for (const auto& [positions, glyph] : accidentals) {
            if (positions->isEmpty())
                continue;
            // Drawn with its box corner at the position: the ink lies inside the box.
            const double inkTop = -glyphBox(glyph).y() - zero;
            const double inkHeight = glyphInkRect(glyph).height();
            for (const QPointF& p : *positions) {
                t = std::min(t, int(std::floor(p.y() + inkTop)));
                u = std::max(u, int(std::ceil(p.y() + inkTop + inkHeight)));
            }
        }
        // Fingerings stand by their heads, a space over where they are kept, spread apart where
        // the heads stand closer than the digits are tall.
        const auto fingerings = [&](const QHash<int, QPointF>& positions,
                                    const QHash<int, int>& values, bool leftHand) {
            for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
                const int finger = values.value(it.key());
                const int glyph =
                    leftHand ? leftFingeringGlyph(finger) : rightFingeringGlyph(finger);
                const double half = glyphInkRect(glyph).height() / 2;
                t = std::min(t, int(std::floor(it.value().y() - ls - half)));
                u = std::max(u, int(std::ceil(it.value().y() - ls + half)));
            }
        };
        if (m_style.leftFingeringPositionSN == 1)
            fingerings(r.leftFingeringPositions, r.leftFingerings, true);
        if (m_style.rightFingeringPositionSN == 1)
            fingerings(r.rightFingeringPositions, r.rightFingerings, false);
    }
    // Room for the tuplet bracket, for rests on top of their own, and for an enclosing one.
    if (r.has(TupletFlag)) {
        const int room = r.has(SecondaryTupletFlag) ? 5 * ls : r.tupletBracket ? 3 * ls : 2 * ls;
        if (down)
            u += room;
        else
            t -= room;
    }
    t += zero;
    u += zero;
    r.top = t;
    r.bottom = u;
    *top = std::min(*top, t);
    *bottom = std::max(*bottom, u);
    *a = 0;
    *b = 4 * ls;
}
