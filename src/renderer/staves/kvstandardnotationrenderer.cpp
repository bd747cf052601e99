/*
 * Implements the metrics, style values and layout store of standard notation staves. Layout
 * records live in a tree of bar, voice and drawing offset. noteLayout and restLayout create or
 * extend records through layoutFor, and the const lookups find them again or return a shared empty
 * record. Heads, rests and beat rectangles are then worked out from those records, so the records
 * must have been built before positions are asked for. Style values are read at construction and
 * again through applyStylesheet, which reports how much must be laid out anew. The free functions
 * at the end order beats, follow hammer-on and slide chains, and read values back from a bar's
 * integer cache.
 */
#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/keysignature.h"
#include "kv/masterbar.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/stylekeytable.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

using Style = KVStandardNotationRenderer::Style;
using Key = StyleKey<Style>;

// Each row ties a key name to its Style member and to the relayout level a changed value asks for,
// on the scale of the base class where lower means more work. The names lack the
// "StandardNotation/" prefix, which applyStylesheet passes along. A new style value needs both a
// Style member and a row here.
const Key keys[] = {
    styleKey("forceHorizontalBeamForDrums", &Style::forceHorizontalBeamForDrums, 1),
    styleKey("forceHorizontalBeam", &Style::forceHorizontalBeam, 1),
    styleKey("beamLineWidth", &Style::beamLineWidth, 6),
    styleKey("stemLineWidth", &Style::stemLineWidth, 6),
    styleKey("stemLineSizeMinimum", &Style::stemLineSizeMinimum, 6),
    styleKey("stemLineSizeMaximum", &Style::stemLineSizeMaximum, 6),
    styleKey("stemLineSize", &Style::stemLineSize, 6),
    styleKey("stemMinYDeviation", &Style::stemMinYDeviation, 1),
    styleKey("stemMaxYDeviation", &Style::stemMaxYDeviation, 1),
    styleKey("stemSecondariesSpace", &Style::stemSecondariesSpace, 1),
    styleKey("stemPartialSecondarySize", &Style::stemPartialSecondarySize, 1),
    styleKey("flagsSpacing", &Style::flagsSpacing, 1),
    styleKey("ledgerLineSize", &Style::ledgerLineSize, 6),
    styleKey("accidentalSpaceBefore", &Style::accidentalSpaceBefore, 1),
    styleKey("accidentalSpaceAfter", &Style::accidentalSpaceAfter, 1),
    styleKey("accidentalIntersSpacing", &Style::accidentalIntersSpacing, 1),
    styleKey("tieMinHeight", &Style::tieMinHeight, 1),
    styleKey("tieMaxHeight", &Style::tieMaxHeight, 1),
    styleKey("tieHeightExpansion", &Style::tieHeightExpansion, 1),
    styleKey("tieWeight", &Style::tieWeight, 6),
    styleKey("tieCurve", &Style::tieCurve, 6),
    styleKey("tieOffsetX", &Style::tieOffsetX, 6),
    styleKey("tieOffsetY", &Style::tieOffsetY, 6),
    styleKey("augmentationDotRadius", &Style::augmentationDotRadius, 1),
    styleKey("alignNotes", &Style::alignNotes, 1),
    styleKey("drawBends", &Style::drawBends, 1),
    styleKey("bendHeight", &Style::bendHeight, 6),
    styleKey("rightFingeringPositionSN", &Style::rightFingeringPositionSN, 1),
    styleKey("leftFingeringPositionSN", &Style::leftFingeringPositionSN, 1),
    styleKey("translatedTuningImpactNotation", &Style::translatedTuningImpactNotation, 1),
    styleKey("drawWholeRestOnEmptyBars", &Style::drawWholeRestOnEmptyBars, 6),
    styleKey("hideUselessRests", &Style::hideUselessRests, 6),
    styleKey("hideDynamics", &Style::hideDynamics, 6),
};

} // namespace

KVStandardNotationRenderer::KVStandardNotationRenderer(SystemContext* system)
    : KVStaffRenderer(system, 1.0f)
{
    // A virtual call inside a constructor stops at this class, so an override in a subclass does
    // not run here. Without a context the style keeps its initial values.
    if (RenderContext* impl = context())
        applyStylesheet(impl->stylesheet());
}

KVStandardNotationRenderer::~KVStandardNotationRenderer() = default;

bool KVStandardNotationRenderer::drawsBends() const
{
    return m_style.drawBends;
}

VerticalExtent KVStandardNotationRenderer::staffExtent(const kv::Bar*)
{
    // One spacing more than the lines themselves take up in linesExtent: with a line spacing of 8
    // this reaches 40, while the lines end at 32.
    return VerticalExtent::reaching(0, 5 * lineSpacing());
}

VerticalExtent KVStandardNotationRenderer::linesExtent(const kv::Bar*)
{
    return VerticalExtent::reaching(0, 4 * lineSpacing());
}

HorizontalExtent KVStandardNotationRenderer::clefWidth(const kv::Bar*)
{
    // Multiplied before it is halved, so an odd spacing loses at most half a pixel: 9 gives 31.
    return HorizontalExtent::reaching(0, 7 * lineSpacing() / 2);
}

// Places the clef's anchor on its line and takes the ink's top and bottom from there, then widens
// for the octave digit. The top line is always part of the result, even when the ink lies wholly
// below it.
VerticalExtent KVStandardNotationRenderer::clefHeight(const kv::Bar* bar)
{
    const int ls = lineSpacing();
    const int glyph = clefGlyph(bar);
    const QPointF anchor = glyphLeftAnchor(glyph);
    const QRectF ink = glyphInkRect(glyph);
    const unsigned half = unsigned(clefLine(bar)) * unsigned(ls) >> 1;
    int t = int(double(int(half)) - anchor.y() + ink.y());
    int u = int(t + ink.height());
    // The 8 or 15 at the clef, where drawBar sets its box.
    const int ottava = clefOctaveMark(bar);
    // Negative marks stand above the clef and move the top, positive ones stand below and move the
    // bottom. Rounding goes outwards, floor above and ceil below, so that the digit is not cut
    // off. Other values leave the clef's own extent.
    if (ottava != 0 && std::abs(ottava) <= 2) {
        const double at = double(int(half)) - anchor.y();
        RenderContext* render = context();
        const double digit =
            render ? render->glyphBox(ClefOctaveMarkScale, unsigned(Glyph::digit_8)).height() : ls;
        if (ottava < 0)
            t = std::min(t, int(std::floor(at + (-3 * ls) / 2)));
        else
            u = std::max(u, int(std::ceil(at + int(ls / 2 + ink.height()) + digit)));
    }
    return VerticalExtent::reaching(t, u);
}

// Adds up a leading gap, the naturals that cancel the previous key, and the new accidentals. Going
// from three sharps to one gives the gap, two naturals and one sharp; no accidentals before or
// after gives 0. Glyphs in a group are one space apart, and the last counts with its full ink
// width.
HorizontalExtent KVStandardNotationRenderer::keySignatureWidth(const kv::Bar* bar)
{
    const kv::MasterBar* master = bar ? bar->masterBar() : nullptr;
    if (!master)
        return {};
    // The key as this staff writes it (a transposing track's own key), as it is drawn.
    const kv::Bar* previous = bar->previousBar();
    const int key = kv::Music::keySignatureForBar(bar).getNbAccidentals();
    // The first bar has no previous key and counts as coming from no accidentals, so nothing is
    // cancelled there.
    const int previousKey =
        previous ? kv::Music::keySignatureForBar(previous).getNbAccidentals() : 0;
    const int k = std::abs(key);
    const int kp = std::abs(previousKey);
    const int ls = lineSpacing();
    RenderContext* render = context();
    const int space = render ? render->spaceSize() : ls;
    auto inkWidth = [render](int glyph) {
        return render ? render->glyphInkRect(1.0f, unsigned(glyph)).width() : 0.0;
    };
    // As drawn, each group's last glyph reaching its whole ink width.
    double w = k < kp || k > 0 ? ls : 0;
    // Sharps to flats or back. Both keys must have accidentals; a change to no accidentals is
    // handled as a plain reduction instead.
    const bool kindChanges = previous && k > 0 && kp > 0 && (key > 0) != (previousKey > 0);
    if (kindChanges)
        w += int(inkWidth(Glyph::natural) + space * std::min(kp, 7 - k));
    else if (k < kp)
        w += int(inkWidth(Glyph::natural) + space * (kp - k - 1));
    if (k > 0)
        w += inkWidth(key > 0 ? Glyph::sharp : Glyph::flat) + space * (k - 1);
    else if (k < kp && !kindChanges)
        w += inkWidth(Glyph::natural) - int(inkWidth(Glyph::natural));
    return HorizontalExtent::reaching(0, int(std::ceil(w)));
}

VerticalExtent KVStandardNotationRenderer::keySignatureHeight(const kv::Bar* bar)
{
    const int glyph = clefGlyph(bar);
    const QPointF anchor = glyphLeftAnchor(glyph);
    const QRectF ink = glyphInkRect(glyph);
    const int f = int(ink.y() + anchor.y() - 4 * lineSpacing());
    // The same value goes in twice because reaching sorts it out: -6 gives the extent -6 to 0, and
    // 6 gives 0 to 6.
    return VerticalExtent::reaching(f, f);
}

HorizontalExtent KVStandardNotationRenderer::timeSignatureWidth(const kv::Bar*)
{
    // A fixed room of four spacings, whatever digits or symbol the signature has.
    return HorizontalExtent::reaching(0, 4 * lineSpacing());
}

VerticalExtent KVStandardNotationRenderer::timeSignatureHeight(const kv::Bar*)
{
    return VerticalExtent::reaching(0, 4 * lineSpacing());
}

int KVStandardNotationRenderer::lineOfNote(const kv::Note* note)
{
    // The line of its head; a note without a record falls back to the line of its pitch.
    if (&layoutOfNote(note) != &emptyLayout())
        return noteHeadLine(note, nullptr);
    const kv::Bar* bar = note ? note->bar() : nullptr;
    if (!bar)
        return 0;
    // The clef is taken at the beat's own offset, so a clef change within the bar is respected,
    // and the written pitch is used rather than the sounding one.
    return kv::Music::staffLineFromPitch(bar->writtenPitch(note->pitch()),
                                         bar->clefAt(note->parentBeat()->drawingOffset()),
                                         bar->ottavia());
}

// Shifts the head so that the leftmost of its two anchors falls on x = 0, then measures the ink
// width from there. With anchors at -1 and 9 and an ink width of 10, the extent is 1 to 11.
HorizontalExtent KVStandardNotationRenderer::headExtent(int noteValue)
{
    HorizontalExtent e;
    int glyph = Glyph::missing;
    if (noteValue == 2)
        glyph = Glyph::whole;
    else if (noteValue == 3)
        glyph = Glyph::half;
    else if (noteValue >= 4 && noteValue <= 10)
        glyph = Glyph::quarter;
    const QPointF l = glyphLeftAnchor(glyph);
    const QPointF r = glyphRightAnchor(glyph);
    const QRectF ink = glyphInkRect(glyph);
    const int first = int(-std::min(l.x(), r.x()));
    e.left = first;
    e.right = int(first + ink.width());
    return e;
}

int KVStandardNotationRenderer::applyStylesheet(const KVRendererStylesheet* stylesheet)
{
    // The base runs first and its level is carried on, so the result covers shared and notation
    // keys together. With a null stylesheet it leaves before m_style is touched.
    int level = KVStaffRenderer::applyStylesheet(stylesheet);
    if (!stylesheet)
        return level;
    level = applyStyleKeys<Style>(*stylesheet, m_style, keys, level,
                                  QStringLiteral("StandardNotation/"));
    m_greyPen = greyPenFor(stylesheet);
    return level;
}

int KVStandardNotationRenderer::lineAtY(int y)
{
    const int ls = lineSpacing();
    // Without a context the spacing is 0 and the division below would have no usable result.
    if (ls <= 0)
        return 0;
    return int(double(y + ls / 8) / (ls * 0.5));
}

int KVStandardNotationRenderer::yOfLine(int line)
{
    return line * lineSpacing() / 2;
}

// Note values run from longer to shorter: 2 is a whole, 3 a half, 4 a quarter, and each step after
// that halves the length, up to 12. Several values share a glyph, so the glyph alone does not tell
// the duration; flags, hooks and bars come from elsewhere.
int KVStandardNotationRenderer::headOrRestGlyph(int noteValue, bool rest)
{
    if (rest) {
        switch (noteValue) {
        case 2:
            return Glyph::wholeRest;
        case 3:
            return Glyph::halfRest;
        case 4:
            return Glyph::quarterRest;
        case 5:
            return Glyph::eighthRest;
        case 6:
            return Glyph::sixteenthRest;
        case 7:
            return Glyph::thirtySecondRest;
        case 8:
        // 128th to 1024th rests are drawn with hooks in the 64th rest's place (drawHookedRest).
        case 9:
        case 10:
        case 11:
        case 12:
            return Glyph::sixtyFourthRest;
        // Breve and long rests are drawn as blocks in the whole rest's place (drawBlockRest).
        case 0:
        case 1:
            return Glyph::wholeRest;
        default:
            return Glyph::missing;
        }
    }
    // A breve or long head is a whole head with bars (drawBreveBars).
    if (noteValue >= 0 && noteValue <= 2)
        return Glyph::whole;
    if (noteValue == 3)
        return Glyph::half;
    if (noteValue >= 4 && noteValue <= 12)
        return Glyph::quarter;
    return Glyph::missing;
}

// Flags beyond the first one: an eighth (5) gives 0, a sixteenth (6) gives 1 and value 12 gives 7.
int KVStandardNotationRenderer::extraFlagCount(int noteValue)
{
    return noteValue >= 6 && noteValue <= 12 ? noteValue - 5 : 0;
}

int KVStandardNotationRenderer::layoutGlyph(const NotationBeatLayout& record)
{
    // Tested before the note value, so a grace beat gets the small quarter head whatever its
    // length, and even if it is flagged as a rest.
    if (record.graceType != 0)
        return Glyph::quarterGrace;
    return headOrRestGlyph(record.noteValue, record.isRest());
}

int KVStandardNotationRenderer::restLine(const NotationBeatLayout& record) const
{
    const SystemContext* system = m_system;
    const kv::ScoreView* view = system ? system->scoreView() : nullptr;
    const kv::Score* score = view ? view->parentScore() : nullptr;
    const kv::Track* track = score ? score->track(system->currentTrack()) : nullptr;
    // The line count comes from one fixed bar of the current track, not from the record's bar.
    // When the view, score or track is missing, lineCount gets null.
    const int n = lineCount(track ? track->bar(0, 0) : nullptr);
    const int v = record.noteValue;
    if (v > 12 || v < 0)
        return 0;
    if (v <= 2)
        return n == 1 || n == 2 ? 0 : 1;
    if (v == 3)
        return n == 1 ? 0 : n == 2 ? 1 : 2;
    if (v == 4)
        return n == 1 || n == 2 ? 0 : 2;
    return n == 1 ? -1 : n == 2 ? 0 : 1;
}

// How far a rest reaches on either side of its line: nothing up to a half rest, 1 for an eighth, 2
// for a quarter and for values 6 to 12. Values above 12 fall back to 1.
void KVStandardNotationRenderer::restSpan(const NotationBeatLayout& record, int* low, int* high)
{
    const int v = record.noteValue;
    if (v <= 3) {
        *low = 0;
        *high = 0;
    } else if (v == 5 || v > 12) {
        *low = -1;
        *high = 1;
    } else {
        *low = -2;
        *high = 2;
    }
}

QPen KVStandardNotationRenderer::staffLinePen() const
{
    RenderContext* impl = context();
    const bool printing = impl && impl->isPrinting();
    // Print output ignores the style's colour and uses black.
    QPen pen(printing ? QColor(Qt::black) : m_staffLinesColor);
    // Width 0 is Qt's cosmetic pen: one pixel wide whatever the painter's scaling.
    pen.setWidth(0);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

// True when two heads are too close to stand in one column. A second entry on the same line shows
// up in backLines; otherwise neighbouring lines less than 2 apart, such as 3 and 4, are enough,
// while a third such as 3 and 5 is not. The loop compares neighbours and so relies on lines
// iterating in ascending order.
bool KVStandardNotationRenderer::hasDisplacedHeads(const NotationBeatLayout& record)
{
    if (!record.backLines.empty())
        return true;
    if (record.lines.size() <= 1)
        return false;
    int previous = 0;
    bool first = true;
    for (int line : record.lines) {
        if (!first && line - previous < 2)
            return true;
        previous = line;
        first = false;
    }
    return false;
}

// Destroys the bar's whole subtree of voices and records, so references obtained earlier from
// layoutFor or the lookups are dangling afterwards. A bar without an entry is ignored.
void KVStandardNotationRenderer::removeBarEntry(const kv::Bar* bar)
{
    auto it = std::find_if(m_barEntries.begin(), m_barEntries.end(),
                           [bar](const auto& entry) { return entry->bar == bar; });
    if (it != m_barEntries.end())
        m_barEntries.erase(it);
}

// The bar pointer is the key and is just compared, not dereferenced, so a null bar normally finds
// nothing.
NotationBarEntry* KVStandardNotationRenderer::barEntry(const kv::Bar* bar) const
{
    for (const auto& entry : m_barEntries) {
        if (entry->bar == bar)
            return entry.get();
    }
    return nullptr;
}

NotationVoiceEntry* KVStandardNotationRenderer::voiceEntry(const kv::Bar* bar, int voice) const
{
    const NotationBarEntry* entry = barEntry(bar);
    if (!entry)
        return nullptr;
    for (const auto& v : entry->voices) {
        if (v->voice == voice)
            return v.get();
    }
    return nullptr;
}

NotationBeatLayout* KVStandardNotationRenderer::findLayout(const kv::Bar* bar, int voice,
                                                           const utils::rational& offset) const
{
    const NotationVoiceEntry* entry = voiceEntry(bar, voice);
    if (!entry)
        return nullptr;
    const auto it = recordAtOrAfter(entry->layouts, offset);
    // The search may stop at a later record, so the offset has to be compared again before the hit
    // counts.
    return it != entry->layouts.end() && (*it)->offset == offset ? it->get() : nullptr;
}

// Finds or creates the bar entry, the voice entry and the record, in that order. Records are held
// through unique_ptr, so a returned reference stays valid when later insertions move the vector's
// elements.
NotationBeatLayout& KVStandardNotationRenderer::layoutFor(const kv::Bar* bar, int voice,
                                                          const utils::rational& offset)
{
    NotationBarEntry* entry = barEntry(bar);
    if (!entry) {
        m_barEntries.push_back(std::make_unique<NotationBarEntry>());
        entry = m_barEntries.back().get();
        entry->bar = bar;
    }
    NotationVoiceEntry* voiceEntry = nullptr;
    for (const auto& v : entry->voices) {
        if (v->voice == voice)
            voiceEntry = v.get();
    }
    if (!voiceEntry) {
        entry->voices.push_back(std::make_unique<NotationVoiceEntry>());
        voiceEntry = entry->voices.back().get();
        voiceEntry->voice = voice;
    }
    auto& layouts = voiceEntry->layouts;
    // Records come in ascending order: the next one mostly goes last.
    auto it = !layouts.empty() && layouts.back()->offset < offset
                  ? layouts.end()
                  : recordAtOrAfter(layouts, offset);
    if (it != layouts.end() && (*it)->offset == offset)
        return **it;
    // Inserting at the position found keeps the offsets ascending, which the search depends on:
    // 1/8 added to 0, 1/4 and 1/2 goes in front of 1/4.
    it = layouts.insert(it, std::make_unique<NotationBeatLayout>());
    NotationBeatLayout& layout = **it;
    layout.offset = offset;
    return layout;
}

NotationBeatLayout& KVStandardNotationRenderer::noteLayout(const kv::Bar* bar, int voice,
                                                           const utils::rational& offset, int line)
{
    NotationBeatLayout& layout = layoutFor(bar, voice, offset);
    // A beat that was first recorded as a rest becomes a note as soon as a head is added.
    layout.set(RestFlag, false);
    if (!layout.lines.insert(line).second)
        layout.backLines.insert(line);
    return layout;
}

NotationBeatLayout& KVStandardNotationRenderer::restLayout(const kv::Bar* bar, int voice,
                                                           const utils::rational& offset)
{
    NotationBeatLayout& layout = layoutFor(bar, voice, offset);
    // Sets the flag and leaves any lines already recorded in place, so the last call of noteLayout
    // or restLayout decides what the beat is.
    layout.set(RestFlag, true);
    return layout;
}

// Never null: a miss gives the shared emptyLayout(). Use hasLayout, or compare the address as
// lineOfNote does, to tell a miss from a real record.
const NotationBeatLayout& KVStandardNotationRenderer::layoutAt(const kv::Bar* bar, int voice,
                                                               const utils::rational& offset) const
{
    const NotationBeatLayout* layout = findLayout(bar, voice, offset);
    return layout ? *layout : emptyLayout();
}

const NotationBeatLayout& KVStandardNotationRenderer::layoutOfBeat(const kv::Beat* beat) const
{
    // A beat outside a voice has no index to search by, so it is treated as having no record.
    if (!beat || !beat->parentVoice())
        return emptyLayout();
    return layoutAt(beat->bar(), beat->parentVoice()->index(), beat->drawingOffset());
}

const NotationBeatLayout& KVStandardNotationRenderer::layoutOfNote(const kv::Note* note) const
{
    return layoutOfBeat(note ? note->parentBeat() : nullptr);
}

bool KVStandardNotationRenderer::hasLayout(const kv::Bar* bar, int voice,
                                           const utils::rational& offset) const
{
    return findLayout(bar, voice, offset) != nullptr;
}

const NotationBeatLayout& KVStandardNotationRenderer::layoutAtOffset(const utils::rational& offset,
                                                                     const kv::Bar* bar,
                                                                     int voice) const
{
    const NotationBeatLayout* layout = findLayout(bar, voice, offset);
    // A miss gives startupEmptyLayout() here, not the emptyLayout() of layoutAt, so an address
    // test must name the object that belongs to the lookup used.
    return layout ? *layout : startupEmptyLayout();
}

const NotationBeatLayout&
KVStandardNotationRenderer::anyLayoutAtOffset(const utils::rational& offset,
                                              const kv::Bar* bar) const
{
    // Returns the first match in the order the voices were created, which need not be the order of
    // their indices. Use it where the voice does not matter.
    if (const NotationBarEntry* entry = barEntry(bar)) {
        for (const auto& voice : entry->voices) {
            for (const auto& layout : voice->layouts) {
                if (layout->offset == offset)
                    return *layout;
            }
        }
    }
    return startupEmptyLayout();
}

// Builds the rectangle from the stored record, with the accidentals added on the left, and moves
// it by the stem's x. The vertical position comes from the system's current bar and staff, so
// those must be the beat's own when this is called.
QRectF KVStandardNotationRenderer::beatBox(const kv::Beat* beat) const
{
    const NotationBeatLayout& r = layoutOfBeat(beat);
    const SystemContext* system = m_system;
    QRect bar;
    if (system && system->currentStaffEntry() >= 0)
        bar = system->barRect(system->currentBar(),
                              system->firstStaff() + system->currentStaffEntry());
    // QRect's corner constructor includes both corners, hence the - 1: left 0 and right 10 give
    // the corners 0 and 9 and a width of 10.
    const QRect box(QPoint(r.left - r.accidentalsWidth, r.top + bar.top()),
                    QPoint(r.right - 1, r.bottom + bar.top() - 1));
    return QRectF(box).translated(double(r.stemX), 0.0);
}

// Computes the rectangle afresh from the horizontal extent, the head lines and the stem. It needs
// a system, a bar and a current staff, and returns an empty rectangle otherwise. Without a layout
// record, the empty record supplies the vertical values.
QRectF KVStandardNotationRenderer::beatBounds(const kv::Bar* bar, int voice,
                                              const utils::rational& offset)
{
    SystemContext* system = m_system;
    if (!system || !bar || system->currentStaffEntry() < 0)
        return {};
    const int staff = system->firstStaff() + system->currentStaffEntry();
    const QRect s = system->barRect(bar->index(), staff).translated(system->position());
    // An offset the system has not placed falls back to the start of the bar.
    const int x = system->hasDrawingOffset(bar->index(), offset)
                      ? system->offsetX(bar->index(), offset)
                      : system->barX(bar->index());
    const int e = system->staffLayout(staff).top;
    // Must start at 0, since beatHorizontalExtent widens the bounds it is given rather than
    // setting them.
    int left = 0;
    int right = 0;
    int accidentals = 0;
    utils::rational length;
    beatHorizontalExtent(offset, bar, voice, &left, &right, &accidentals, &length);
    const NotationBeatLayout& r = layoutAt(bar, voice, offset);
    const int ls = lineSpacing();
    int top = 0;
    int bottom = 0;
    // Values below 3 have no stem, so the head lines alone set the height.
    if (r.noteValue < 3) {
        top = int(r.topLineY);
        // A positive direction means a stem downwards from the top head, with half a spacing above
        // for the head itself. With a spacing of 8, topLineY 12 and a stem of 28, this gives 8 to
        // 40. The branch below mirrors it upwards from the bottom head.
        bottom = int(r.bottomLineY);
    } else if (r.stemDirection > 0) {
        top = int(r.topLineY - float(ls / 2));
        bottom = int(r.topLineY + float(r.stemLength));
    } else {
        top = int(r.bottomLineY - float(r.stemLength));
        bottom = int(r.bottomLineY + float(ls / 2));
    }
    // Accidentals rise above their head, so the top gains another half spacing.
    if (r.accidentalsWidth != 0)
        top -= ls / 2;
    const int bx = x + left - accidentals;
    return QRectF(bx, s.top() - e + top, (x + right) - bx, bottom - top);
}

// The sign is the reverse of the usual comparison: 1 when a comes before b, -1 when it comes
// after. Within one bar the drawing offset decides, otherwise the bar index. Neither beat may be
// null; a beat without a bar sorts first with index -1.
int compareBeats(const kv::Beat* a, const kv::Beat* b)
{
    const kv::Bar* barA = a->bar();
    const kv::Bar* barB = b->bar();
    if (barA == barB) {
        const utils::rational oa = a->drawingOffset();
        const utils::rational ob = b->drawingOffset();
        return oa < ob ? 1 : ob < oa ? -1 : 0;
    }
    const int ia = barA ? barA->index() : -1;
    const int ib = barB ? barB->index() : -1;
    return ia < ib ? 1 : ia > ib ? -1 : 0;
}

// Finds the next note of a hammer-on, pull-off or legato slide. In a chain A, B, C, A gives B, but
// B, being a destination itself, gives false unless force is set, so a chain is normally followed
// from its first note. A hammer-on takes precedence over a slide.
bool chainSuccessor(const kv::Note* note, bool force, kv::Note** successor)
{
    *successor = nullptr;
    if (!note)
        return false;
    const bool free = force || (!note->isHopoDestination() && !note->isLegatoSlideDestination());
    if (note->isHopoOrigin() && free) {
        *successor = note->hopoDestination();
        return true;
    }
    if (note->hasLegatoSlide() && free) {
        *successor = note->slideEnd();
        return true;
    }
    return false;
}

// QVector::value gives its default beyond the end, so a short cache reads as 0 over 1. Position
// moves on by 2 in that case too.
utils::rational readRational(const QVector<int>& cache, int& position)
{
    const int numerator = cache.value(position);
    const int denominator = cache.value(position + 1, 1);
    position += 2;
    // A stored denominator of 0 is kept out of the two-argument constructor, and the numerator is
    // taken as a whole number.
    return denominator == 0 ? utils::rational(numerator) : utils::rational(numerator, denominator);
}

// Expects a count followed by two integers per point. Points are appended, so the vector should
// come in empty if it is to hold this list alone.
void readPointVector(QVector<QPointF>& points, const QVector<int>& cache, int& position)
{
    const int count = cache.value(position++);
    // The second condition stops at the end of the cache even when the count promises more; a
    // negative count reads nothing.
    for (int i = 0; i < count && position + 1 < cache.size(); ++i) {
        // The integers hold the bits of a float, not a rounded number: 1069547520 is 1.5. The
        // writer has to use the same bit copy, since an ordinary conversion would give different
        // values.
        const float x = std::bit_cast<float>(cache.value(position));
        const float y = std::bit_cast<float>(cache.value(position + 1));
        points.append(QPointF(x, y));
        position += 2;
    }
}
