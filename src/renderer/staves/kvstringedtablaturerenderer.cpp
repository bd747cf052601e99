/*
 * Draws tablature: fret numbers on string lines, with rests, bends, slides, ties and beat marks
 * around them. drawBeat picks slash or tablature drawing; drawTablatureBeat first measures the
 * numbers of all four voices, then draws the voices whose emphasis matches greyedPass. The
 * measured box and the brush or arpeggio go into m_lastMarks, which drawBrushOrArpeggio reads, so
 * they must be stored before it is called. Width and column queries share their clef test with
 * drawBar, so layout and drawing have to change together. Strings count from 0 at the bottom line
 * while staff lines count from 0 at the top; stringY, noteAt and lineOfNote convert between the
 * two.
 */
#include "renderer/staves/kvstringedtablaturerenderer.h"

#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/staves/kvbeatgrouping.h"
#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/harmonic.h"
#include "kv/note.h"
#include "kv/scorecursor.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/stylekeytable.h"

#include <QLineF>
#include <QPointF>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using Style = KVStringedTablatureRenderer::Style;
using Key = StyleKey<Style>;

// The keys of Style in reading order, with the relayout level a change asks for. The two
// fingering positions are int keys kept as flags: applyStylesheet reads them apart.
const Key keys[] = {
    styleKey("TablatureNotation/maxBendExpansionFactor", &Style::maxBendExpansionFactor, 1),
    styleKey("TablatureNotation/forceRhythmicBand", &Style::forceRhythm, 2),
    styleKey("TablatureNotation/extendRhythmicInTablature", &Style::extendRhythm, 6),
    styleKey("TablatureNotation/showTiedNotesLikeGhostNotes", &Style::tiedNotesAsGhostNotes, 6),
    styleKey("TablatureNotation/showCapoRelative", &Style::capoRelativeFrets, 6),
    styleKey("TablatureNotation/slashStemDown", &Style::slashStemDown, 1),
    styleKey("TablatureNotation/circleAroundHalfAndWhole", &Style::circleAroundHalfAndWhole, 6),
    styleKey("TablatureNotation/noBarLineForSlashs", &Style::noBarLineForSlashes, 6),
    styleKey("TablatureNotation/minimalInformationForHarmonic", &Style::minimalHarmonicInformation,
             1),
    styleKey("TablatureNotation/colorizeFretNumberInTablature", &Style::colorFretNumbers, 6),
    styleKey("Global/showClefAtEachSystemStart", &Style::clefAtEachSystemStart, 2),
    styleKey("TablatureNotation/deadNoteLetter", &Style::deadNoteLetter, 6),
};

// Applied after the two fingering flags. For the rhythm placements, 0 puts a voice's rhythm above
// the strings and 1 below; another value matches neither rhythmAbove nor rhythmBelow.
const Key drawingKeys[] = {
    styleKey("TablatureNotation/drawSecondNoteTrill", &Style::drawSecondTrillNote, 1),
    styleKey("TablatureNotation/tabRhythmPlacementVoice1", &Style::rhythmPlacement1, 1),
    styleKey("TablatureNotation/tabRhythmPlacementVoice2", &Style::rhythmPlacement2, 1),
    styleKey("TablatureNotation/tabRhythmPlacementVoice3", &Style::rhythmPlacement3, 1),
    styleKey("TablatureNotation/tabRhythmPlacementVoice4", &Style::rhythmPlacement4, 1),
};

// Reads an int key as a flag (not 0), lowering level when the flag changed.
void storeFlag(const KVRendererStylesheet& stylesheet, const char* key, bool& member, int& level)
{
    // A key the sheet lacks reads as 0 and so clears the flag.
    const bool value = stylesheet.intValue(QLatin1String(key), 0) != 0;
    // An unchanged flag leaves level as it came in, so applying the same sheet twice asks for
    // nothing more on its account.
    if (value != member)
        level = std::min(level, 1);
    member = value;
}

// The pen for voices at full emphasis; reduced voices take grayedPen() instead.
QPen beatPen()
{
    return QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The note of a beat on a string, or null.
kv::Note* noteOnString(const kv::Beat* beat, int string)
{
    // noteAt passes the result of a beat lookup straight in, so a null beat has to be accepted.
    if (!beat)
        return nullptr;
    // If two notes of the beat share a string, the first in the beat's order is returned.
    for (kv::Note* note : beat->notes()) {
        if (note->string() == string)
            return note;
    }
    return nullptr;
}

// True when the hammer-on or pull-off starts here and its destination note is found. With
// hasIncompleteHopo it splits the origins in two; a note that is no origin fails both.
bool hasCompleteHopo(const kv::Note* note)
{
    return note->isHopoOrigin() && note->hopoDestination();
}

bool hasIncompleteHopo(const kv::Note* note)
{
    return note->isHopoOrigin() && !note->hopoDestination();
}

} // namespace

KVStringedTablatureRenderer::KVStringedTablatureRenderer(SystemContext* system)
    : KVStaffRenderer(system, 1.5f)
{
    // A call from a constructor runs this class's applyStylesheet, not an override in a derived
    // class. Without a context the style keeps its initial values until a sheet is applied.
    if (RenderContext* impl = context())
        applyStylesheet(impl->stylesheet());
}

KVStringedTablatureRenderer::~KVStringedTablatureRenderer() = default;

StaffKind KVStringedTablatureRenderer::staffKind() const
{
    return TablatureStaff;
}

bool KVStringedTablatureRenderer::drawsBends() const
{
    return true;
}

// Passes one level through the base class, the two key tables and the flags, so a change found
// early still counts in the result. The base class runs even for a null sheet, and its level is
// then returned unchanged.
int KVStringedTablatureRenderer::applyStylesheet(const KVRendererStylesheet* stylesheet)
{
    int level = KVStaffRenderer::applyStylesheet(stylesheet);
    if (!stylesheet)
        return level;
    level = applyStyleKeys<Style>(*stylesheet, m_style, keys, level);
    storeFlag(*stylesheet, "TablatureNotation/rightFingeringPositionTAB",
              m_style.rightFingeringBelow, level);
    storeFlag(*stylesheet, "TablatureNotation/leftFingeringPositionTAB", m_style.leftFingeringBelow,
              level);
    level = applyStyleKeys<Style>(*stylesheet, m_style, drawingKeys, level);
    return level;
}

// View type 4 selects slash drawing; without a system the staff counts as plain tablature.
bool KVStringedTablatureRenderer::isSlashStaff() const
{
    return m_system && m_system->currentViewType() == 4;
}

// The tablature carries the rhythm itself when no notation staff does so for the track, or when
// the style forces it. A missing system counts as no notation, so rhythm is shown.
bool KVStringedTablatureRenderer::rhythmShown() const
{
    return !(m_system && m_system->currentTrackShowsNotation()) || m_style.forceRhythm;
}

int KVStringedTablatureRenderer::rhythmPlacement(int voice) const
{
    switch (voice) {
    case 0:
        return m_style.rhythmPlacement1;
    case 1:
        return m_style.rhythmPlacement2;
    case 2:
        return m_style.rhythmPlacement3;
    case 3:
        return m_style.rhythmPlacement4;
    default:
        // -1 equals neither placement, so an unknown voice gets no rhythm on either side.
        return -1;
    }
}

bool KVStringedTablatureRenderer::rhythmBelow(int voice) const
{
    return voice >= 0 && voice < 4 && rhythmShown() && rhythmPlacement(voice) == 1;
}

bool KVStringedTablatureRenderer::rhythmAbove(int voice) const
{
    return voice >= 0 && voice < 4 && rhythmShown() && rhythmPlacement(voice) == 0;
}

// Looks at the style alone and doesn't ask whether rhythm is shown or the voice has beats;
// staffExtent checks both itself.
std::vector<int> KVStringedTablatureRenderer::voicesAtPlacement(int placement) const
{
    std::vector<int> voices;
    for (int v = 0; v < 4; ++v) {
        if (rhythmPlacement(v) == placement)
            voices.push_back(v);
    }
    return voices;
}

// String 0 lies on the bottom line. With six lines and a spacing of 10, string 0 is at y + 50 and
// string 5 at y.
int KVStringedTablatureRenderer::stringY(int y, const kv::Bar* bar, int string) const
{
    return y + lineSpacing() * (lineCount(bar) - 1 - string);
}

// Gives the height including half a space beyond the outer lines, plus 2.5 spaces on each side
// where rhythm is drawn. With six strings and a spacing of 10 that is -5 to 55; rhythm below moves
// the bottom to 80, rhythm above moves the top to -30.
VerticalExtent KVStringedTablatureRenderer::staffExtent(const kv::Bar* bar)
{
    VerticalExtent e;
    const int s = lineSpacing();
    e.top = -s / 2;
    e.bottom = (isSlashStaff() ? 5 * s : (lineCount(bar) - 1) * s) + s / 2;
    // Also keeps a null bar away from laneUsed, which reads the bar's voices.
    if (isSlashStaff() || !bar || !rhythmShown())
        return e;
    // A side is widened once however many voices share it, and empty voices reserve nothing.
    const auto laneUsed = [&](int placement) {
        for (int v : voicesAtPlacement(placement)) {
            const kv::Voice* voice = bar->voice(v);
            if (voice && !voice->isEmpty())
                return true;
        }
        return false;
    };
    if (laneUsed(1))
        e.bottom = int(2.5 * s + e.bottom);
    if (laneUsed(0))
        e.top = int(e.top - 2.5 * s);
    return e;
}

// The span from first to last line, without the half-space margins and rhythm lanes of
// staffExtent. A slash staff has a fixed height of five spaces whatever the string count.
VerticalExtent KVStringedTablatureRenderer::linesExtent(const kv::Bar* bar)
{
    const int s = lineSpacing();
    return VerticalExtent::reaching(0, isSlashStaff() ? s * 5 : s * (lineCount(bar) - 1));
}

// Falls back to six lines when there is no bar, no track or no strings, so the result is at least
// 1 and lineCount - 1 is never negative.
int KVStringedTablatureRenderer::lineCount(const kv::Bar* bar) const
{
    const kv::Track* track = bar ? bar->parentTrack() : nullptr;
    return track && track->stringCount() > 0 ? track->stringCount() : 6;
}

int KVStringedTablatureRenderer::clefGlyph(const kv::Bar*) const
{
    return Glyph::tabClef;
}

int KVStringedTablatureRenderer::clefLine(const kv::Bar* bar) const
{
    return lineCount(bar) - 1;
}

// The tablature clef stands at the score's start and, when the style asks, at each system
// start; a clef or ottava change of the track shows on its notation staff only.
bool KVStringedTablatureRenderer::drawsClefAt(const kv::Bar* bar) const
{
    // Bar 0 qualifies without a system; a later bar needs both the style flag and a system to
    // compare with.
    return bar && (bar->index() == 0 || (m_style.clefAtEachSystemStart && m_system &&
                                         bar->index() == m_system->firstBar()));
}

// Reserves 3.5 spaces, in whole units (a spacing of 9 gives 63 / 2 = 31), and only where
// drawsClefAt lets drawBar draw a clef.
HorizontalExtent KVStringedTablatureRenderer::clefWidth(const kv::Bar* bar)
{
    return drawsClefAt(bar) ? HorizontalExtent::reaching(0, 7 * lineSpacing() / 2)
                            : HorizontalExtent{};
}

HorizontalExtent KVStringedTablatureRenderer::timeSignatureWidth(const kv::Bar* bar)
{
    // Where no clef or key comes first, the rows are centred two spaces into the bar.
    const RenderContext* impl = context();
    const int space = impl ? impl->spaceSize() : lineSpacing();
    // The half width is added to the centre's position, so the right half of the rows fits too.
    // With a line spacing of 12, a space size of 8 and a half width of 9, this is max(24, 25) =
    // 25.
    return HorizontalExtent::reaching(
        0, std::max(2 * lineSpacing(), 2 * space + timeSignatureHalfWidth(bar)));
}

kv::Note* KVStringedTablatureRenderer::noteAt(const utils::rational& offset, const kv::Bar* bar,
                                              int voice, int line)
{
    if (!bar)
        return nullptr;
    return noteOnString(bar->findBeatAtDrawingOffset(offset, voice), lineCount(bar) - line - 1);
}

int KVStringedTablatureRenderer::lineOfNote(const kv::Note* note)
{
    const kv::Bar* bar = note ? note->bar() : nullptr;
    if (!bar)
        return 0;
    return lineCount(bar) - 1 - note->string();
}

// Uses the width of a two-digit number for every note value, so the extent doesn't depend on the
// actual frets. The halves are cut toward zero: a width of 15 gives -7 and 7.
HorizontalExtent KVStringedTablatureRenderer::headExtent(int)
{
    HorizontalExtent e;
    const double width = textRect(Fret, QStringLiteral("99")).width();
    e.left = int(-width / 2.0);
    e.right = int(width / 2.0);
    return e;
}

QRectF KVStringedTablatureRenderer::beatRect(const kv::ScoreCursor*, int active,
                                             const utils::rational& offset, const kv::Bar* bar,
                                             int x, int y)
{
    const bool slash = isSlashStaff();
    // A tablature staff that isn't active has no cursor box, but a slash staff gets one either
    // way.
    if (!active && !slash)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    const int s = lineSpacing();
    const double w = 1.5 * s;
    const double h = double(1.33f) * s;
    const int line = context() ? context()->cursorLine() : 0;
    // On tablature the box follows the cursor's string line. A slash staff has one row, so the box
    // sits midway between the outer lines, and in a simile bar it stays at the top line.
    int offsetY = line * s;
    if (slash)
        offsetY = (lineCount(bar) - 1) * s / 2;
    else if (bar && bar->isSimileBar())
        offsetY = 0;
    const kv::BeatsAtOffset beats =
        bar ? bar->findBeatAtDrawingOffset(offset) : kv::BeatsAtOffset();
    // The first beat found decides. A grace beat gets a box 4 units smaller in both directions
    // than an ordinary one.
    if (!beats.empty() && beats.front()->graceType() != 0)
        return QRectF(x - w / 2 + 1, y + offsetY - h / 2 + 2, w - 4, h - 4);
    return QRectF(x - w / 2 - 1, y + offsetY - h / 2, w, h);
}

int KVStringedTablatureRenderer::lineAtY(int y)
{
    const int ls = lineSpacing();
    return ls > 0 ? (y + ls / 4) / ls : 0;
}

// Feeding the result back to lineAtY returns the same line for non-negative lines and a positive
// spacing.
int KVStringedTablatureRenderer::yOfLine(int line)
{
    return line * lineSpacing();
}

void KVStringedTablatureRenderer::drawBar(KVPainter* painter, const kv::Bar* bar, int x, int y,
                                          int width, BarFrameParts parts)
{
    if (!isSlashStaff()) {
        // The staff decides on its clef itself.
        parts.clef = drawsClefAt(bar);
        KVStaffRenderer::drawBar(painter, bar, x, y, width, parts);
        return;
    }
    // A slash staff has one grey line through the middle in place of the string lines, unless the
    // style turns it off.
    if (painter && !m_style.noBarLineForSlashes && parts.staffLines) {
        const int m = y + (lineCount(bar) - 1) * lineSpacing() / 2;
        painter->setPen(
            QPen(QBrush(QColor(180, 180, 180)), 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(QPoint(x, m), QPoint(x + width, m));
        // Black again, so the grey doesn't carry over into the base class drawing.
        painter->setPen(Qt::black);
    }
    const bool alone = m_system && m_system->isCurrentTrackAlone();
    // The base class must not draw string lines over the single line, and the time signature
    // appears only when the track stands alone. Parts not named here take their default values, so
    // what the caller set for them is dropped.
    KVStaffRenderer::drawBar(painter, bar, x, y, width,
                             {.staffLines = false,
                              .timeSignature = parts.timeSignature && alone,
                              .timeColumn = parts.timeColumn});
}

// Applies the same changes to parts as drawBar. If the two differ, the column is worked out for a
// clef or time signature that isn't the one drawn.
int KVStringedTablatureRenderer::timeSignatureColumn(const kv::Bar* bar, BarFrameParts parts)
{
    // The parts drawBar draws.
    if (!isSlashStaff()) {
        parts.clef = drawsClefAt(bar);
        return KVStaffRenderer::timeSignatureColumn(bar, parts);
    }
    const bool alone = m_system && m_system->isCurrentTrackAlone();
    return KVStaffRenderer::timeSignatureColumn(
        bar, {.staffLines = false, .timeSignature = parts.timeSignature && alone});
}

// Fret numbers ------------------------------------------------------------------------------

int KVStringedTablatureRenderer::displayedFret(const kv::Note* note, bool trill) const
{
    if (!note)
        return 0;
    const int f = trill ? note->trillFret() : note->fret();
    const kv::Track* track = note->bar() ? note->bar()->parentTrack() : nullptr;
    // Frets on strings held by a partial capo count from the capo. With the capo at 2 on strings 0
    // to 2 (mask 7), fret 5 on string 1 shows as 3, fret 1 there stays 1, and string 4 is
    // unchanged.
    if (m_style.capoRelativeFrets && track) {
        const int p = track->partialCapoFret();
        const unsigned mask = track->partialCapoStringFlags() & 0xffu;
        const int string = note->string();
        // The mask covers eight strings; the range test also keeps the shift below from getting a
        // negative or too large count.
        const bool held = string >= 0 && string < 8 && (mask & (1u << string)) != 0;
        if (p != 0 && held && f >= p)
            return f - p;
    }
    return f;
}

// Builds the text in two steps: a dead-note letter, a plain fret or a harmonic in angle brackets,
// then round brackets for tied and ghost notes. A tied harmonic can so read (<12>).
QString KVStringedTablatureRenderer::fretText(const kv::Note* note) const
{
    if (!note)
        return {};
    QString text;
    if (note->isDead()) {
        // Only the low byte of the style value is used, so 88 gives X.
        text = QString(QChar(char16_t(m_style.deadNoteLetter & 0xff)));
    } else if (!note->isHarmonic() || note->harmonic().type != 0) {
        // A harmonic whose type isn't 0 shows its stopped fret here; drawTablatureBeat may add its
        // sounding position as a separate label.
        text = QStringLiteral("%1").arg(displayedFret(note, false));
    } else {
        const kv::Track* track = note->bar() ? note->bar()->parentTrack() : nullptr;
        int e = track ? track->partialCapoFretOnString(note->string()) : 0;
        const kv::StringedInstrument* instrument = track ? track->stringedInstrument() : nullptr;
        // The shortened string 0 starts at fret 5, so a capo below that leaves 5 - capo frets to
        // add: a capo at 2 gives 3. The larger of this and the partial capo's offset is used.
        if (instrument && instrument->hasShortDroneString() && note->string() == 0 &&
            track->capoFret() < 5)
            e = std::max(e, 5 - track->capoFret());
        // The 'g' format drops trailing zeros, so a whole position prints as 12 and a fractional
        // one keeps its decimals.
        text = QStringLiteral("<%1>").arg(kv::Harmonic::fretToFloat(note->harmonic().fret) + e, 0,
                                          'g');
    }
    if (note->isTieDestination() || note->antiAccent() == kv::Note::GhostNote)
        text = QStringLiteral("(%1)").arg(text);
    return text;
}

// Tells whether a tied note's number is left blank. drawTablatureBeat still measures the text of
// such a note, so its arcs and slides keep their place.
bool KVStringedTablatureRenderer::isHiddenTieDestination(const kv::Note* note) const
{
    if (!note || !note->isTieDestination())
        return false;
    // Walks back through the whole chain of ties. A bend that starts on this note keeps the number
    // visible; if an earlier note was already bent, the number is hidden whatever the style says.
    if (note->isBended()) {
        bool originBent = false;
        for (const kv::Note* n = note->tieOrigin(); n && !originBent; n = n->tieOrigin())
            originBent = n->isBended();
        if (!originBent)
            return false;
    }
    if (note->tieOrigin() && note->isBended())
        return true;
    const kv::Beat* beat = note->parentBeat();
    // The number is repeated on the first beat and wherever an effect needs a number to attach to,
    // such as vibrato, a slide or a hammer-on.
    if (m_style.tiedNotesAsGhostNotes || (beat && beat->index() == 0) || note->vibrato() != 0 ||
        note->isBended() || note->isSlided() || hasCompleteHopo(note))
        return false;
    return !hasIncompleteHopo(note);
}

int KVStringedTablatureRenderer::restGlyph(int noteValue)
{
    // Rests the notation draws without a glyph of their own have none here.
    if (noteValue < kv::RhythmValue::Whole || noteValue > kv::RhythmValue::SixtyFourth)
        return Glyph::missing;
    // Shares the notation staff's lookup, so a rest has the same glyph on both staves.
    return KVStandardNotationRenderer::headOrRestGlyph(noteValue, true);
}

QColor KVStringedTablatureRenderer::voiceColor(int voice)
{
    static const QColor colors[] = {QColor(0, 0, 0), QColor(25, 160, 0), QColor(140, 20, 255),
                                    QColor(0, 100, 255)};
    // A voice outside 0 to 3 gets the colour of voice 0 instead of reading past the table.
    return voice >= 0 && voice < 4 ? colors[voice] : colors[0];
}

// The tablature beat --------------------------------------------------------------------------

kv::Beat* KVStringedTablatureRenderer::beatAt(const kv::Bar* bar, const utils::rational& offset,
                                              int voice)
{
    return bar ? bar->findBeatAtDrawingOffset(offset, voice) : nullptr;
}

// Voices other than the active one are greyed on screen. Nothing is greyed in print or while the
// active index is -1; with voice 1 active, voices 0, 2 and 3 are.
bool KVStringedTablatureRenderer::isReduced(int voice) const
{
    RenderContext* impl = context();
    if (!impl || impl->isPrinting() || impl->activeVoiceIndex() == -1)
        return false;
    return voice != impl->activeVoiceIndex();
}

void KVStringedTablatureRenderer::drawBeat(KVPainter* painter, const kv::ScoreCursor* cursor,
                                           int isCursorStaff, const utils::rational& offset,
                                           const kv::Bar* bar, int x, int y, bool greyedPass)
{
    // Only voice 0 decides: a slashed beat in another voice alone still goes through the tablature
    // path.
    const kv::Beat* first = beatAt(bar, offset, 0);
    if (isSlashStaff() || (first && first->isSlashed())) {
        drawSlashBeat(painter, cursor, isCursorStaff, offset, bar, x, y, greyedPass);
        return;
    }
    drawTablatureBeat(painter, cursor, isCursorStaff, offset, bar, x, y, greyedPass);
}

// Draws only the voices whose emphasis equals greyedPass, so showing both greyed and full voices
// takes two calls. Measuring covers all voices in either call, which keeps the box and marks in
// the same place.
void KVStringedTablatureRenderer::drawTablatureBeat(KVPainter* painter,
                                                    const kv::ScoreCursor* cursor, int,
                                                    const utils::rational& offset,
                                                    const kv::Bar* bar, int x, int y,
                                                    bool greyedPass)
{
    RenderContext* impl = context();
    if (!painter || !bar || !impl)
        return;
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const int s = lineSpacing();
    const int n = lineCount(bar);

    // First pass: strings, the fret numbers' box and the brush or arpeggio over all voices.
    BeatMarks marks;
    // Start values that the first note replaces. highest still being INT_MIN afterwards means that
    // no voice has a note here, and the later steps test for it.
    int lowest = INT_MAX;
    int highest = INT_MIN;
    int left = INT_MAX;
    int right = INT_MIN;
    int top = INT_MAX;
    int bottom = INT_MIN;
    for (int v = 0; v < 4; ++v) {
        const kv::Beat* beat = beatAt(bar, offset, v);
        if (!beat)
            continue;
        const TextFontRole role = beat->isGraced() ? SmallFret : Fret;
        for (const kv::Note* note : beat->notes()) {
            lowest = std::min(lowest, note->string());
            highest = std::max(highest, note->string());
            // Hidden tied notes are measured too, so the box can be wider than the numbers that
            // are visible.
            QRectF r = textRect(role, fretText(note));
            r.moveCenter(QPointF(x, stringY(y, bar, note->string())));
            left = std::min(left, int(r.left()));
            right = std::max(right, int(r.right()));
            top = std::min(top, int(r.top()));
            bottom = std::max(bottom, int(r.bottom()));
        }
        // The direction comes from the last voice with a mark, and within one beat the arpeggio
        // overrides the brush.
        if (beat->isBrushed()) {
            marks.hasMark = true;
            marks.up = beat->brushDirection() == kv::Beat::Up;
        }
        if (beat->hasArpeggio()) {
            marks.hasMark = true;
            marks.arpeggio = true;
            marks.up = beat->arpeggio() == kv::Beat::Up;
        }
    }
    if (highest != INT_MIN) {
        marks.lowestString = lowest;
        marks.highestString = highest;
        marks.fretBox = QRect(QPoint(left, top), QPoint(right, bottom));
    }

    // Second pass: the voices of this emphasis.
    const int active = impl->activeVoiceIndex();
    const bool multiVoice = cursor && cursor->isMultiVoice();
    bool halfOrWhole = false;
    bool halfOrWholeAtFullEmphasis = false;
    for (int v = 0; v < 4; ++v) {
        const kv::Beat* beat = beatAt(bar, offset, v);
        if (!beat)
            continue;
        bool reduced = isReduced(v);
        // When the track also shows slashes, a slashed beat is greyed on the tablature, even in
        // print, where isReduced returns false.
        if (m_system && m_system->currentTrackShowsSlash() && !isSlashStaff() && beat->isSlashed())
            reduced = true;
        if (reduced != greyedPass)
            continue;
        const QPen pen = reduced ? grayedPen() : beatPen();
        painter->setPen(pen);

        if (beat->isRest()) {
            bool leftOut = false;
            for (int o = 0; o < 4; ++o) {
                const kv::Beat* other = o == v ? nullptr : beatAt(bar, offset, o);
                if (!other)
                    continue;
                if (!other->isRest())
                    leftOut = v != active || multiVoice;
                else
                    leftOut = other->drawingLength() < beat->drawingLength();
            }
            // Rests appear here only if the track has no notation staff to show them.
            if (!leftOut && !(m_system && m_system->currentTrackShowsNotation()))
                drawRest(painter, beat, x, y, reduced);
            continue;
        }

        if (beat->rhythm().getNoteValue() < 4) {
            // Noted only for voices drawn in this pass, so the circle further down takes the
            // emphasis of the pass.
            halfOrWhole = true;
            halfOrWholeAtFullEmphasis = halfOrWholeAtFullEmphasis || !reduced;
        }
        // Keeps the brush set here, and whatever drawBends changes on the painter, out of the fret
        // numbers.
        painter->save();
        painter->setBrush(Qt::NoBrush);
        drawBends(painter, beat, y, reduced);
        painter->restore();
        painter->setPen(pen);
        const TextFontRole role = beat->isGraced() ? SmallFret : Fret;
        // The width of an X in the current font scales the gap cleared around each number.
        const double wX = textRect(role, QStringLiteral("X")).width();
        int accents = 0;
        int ornament = 0;
        for (const kv::Note* note : beat->notes()) {
            // Accents are gathered over the beat so each is drawn once, not once per note; for
            // ornaments the last note that has one wins.
            accents |= note->accentFlags();
            if (note->ornament() != 0)
                ornament = note->ornament();
            const int sy = stringY(y, bar, note->string());
            QString text = fretText(note);
            selectFont(role, painter);
            // Measured before the text may be cleared: slides, taps and tie arcs need the
            // rectangle even when no number is drawn.
            const QRectF measured = textRect(role, text);
            if (isHiddenTieDestination(note))
                text.clear();
            QRectF r = measured;
            r.moveCenter(QPointF(x, sy));
            // Shifts a number that starts with 1 slightly left. The divisions are whole: a spacing
            // of 12 gives 3 - 2 = 1 unit.
            if (text.startsWith(QLatin1Char('1')))
                r.translate(-(s / 4 - s / 6), 0);
            // measured is relative to the text origin, so this difference is the baseline. With a
            // top of -8, a height of 8 and the string at 40, r.top() is 36 and the baseline 44.
            const double baseline = r.top() - measured.top();
            if (!text.isEmpty()) {
                if (!reduced && m_style.colorFretNumbers)
                    painter->setPen(QPen(QBrush(voiceColor(v)), 1.0, Qt::SolidLine, Qt::SquareCap,
                                         Qt::BevelJoin));
                const double clearLeft = r.left() - wX / 5 - 1;
                const double clearWidth = r.width() + wX / 2;
                // Wipes the string line behind the number and so has to come before the text. The
                // strip is 2 units high in print and 4 on screen.
                if (impl->isPrinting())
                    painter->fillRect(QRectF(clearLeft, sy - 0.5, clearWidth, 2),
                                      impl->pageBrush());
                else
                    painter->fillRect(QRectF(clearLeft, sy - 2, clearWidth, 4), impl->pageBrush());
                // Set after the voice colour, so red wins for an invalid fret; print never shows
                // it.
                if (!impl->isPrinting() && !note->isFretValid())
                    painter->setPen(
                        QPen(QBrush(Qt::red), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                drawText(painter, r.left() - measured.left(), baseline, text);
                painter->setPen(pen);
            }
            if (note->isLeftHandTapped()) {
                // A small arc from 1.5 spaces left of the number to its top left corner, bulging
                // upward by control points one space higher. It is handed to addArc instead of
                // being painted here.
                ArcRecord arc;
                const QPoint start = QPointF(r.left() - 3 * s / 2, r.top()).toPoint();
                const QPoint end = QPointF(r.left(), r.top()).toPoint();
                arc.start = start;
                arc.end = end;
                arc.control1 = QPointF(start.x() + s / 2, start.y() - s);
                arc.control2 = QPointF(end.x() - s / 2, end.y() - s);
                arc.thickness = 3;
                arc.auxiliary = 3;
                arc.grayed = reduced;
                addArc(arc);
            }
            if (m_style.drawSecondTrillNote && note->isTrilled()) {
                selectFont(SmallFret, painter);
                // The trill's fret also goes through displayedFret, so both numbers follow the
                // same capo rule.
                drawText(painter, x + s - int(r.width()) / 2, sy + s / 4,
                         QStringLiteral("(%1)").arg(displayedFret(note, true)));
                selectFont(Fret, painter);
            }
            if (!m_style.minimalHarmonicInformation && note->isHarmonic() &&
                note->harmonic().type != 0 && !note->isTieDestination() &&
                !isHiddenTieDestination(note)) {
                // Adds the harmonic's position to the stopped fret: fret 5 with position 12 is
                // labelled <17>. The number on the string itself stays 5.
                const QString label = QStringLiteral("<%1>").arg(
                    kv::Harmonic::fretToFloat(note->harmonic().fret) + note->fret(), 0, 'g');
                const QRectF lr = textRect(SmallFret, label);
                selectFont(SmallFret, painter);
                drawText(painter, r.right() + s / 3.0 - lr.left(), baseline + s / 5.0 + 1, label);
                selectFont(role, painter);
            }
            drawSlides(painter, note, r, y, n, reduced);
            drawTieArcs(note, int(r.left()), int(r.right()), int(r.bottom()), reduced);
        }
        drawHammerOnMarks(y, beat, reduced);
        // Like rests, these are left to the notation staff when there is one.
        if (!(m_system && m_system->currentTrackShowsNotation()))
            drawArticulations(painter, accents, ornament, x, y, reduced);
        // lowest comes from the first pass, so the sign hangs under the lowest string used by any
        // voice, not just this one.
        if (beat->hasTremolo())
            drawTremolo(painter, beat, x, y, bar, lowest, reduced);
    }

    if (marks.hasMark && highest != INT_MIN) {
        // Places the mark just left of the widest number: with a spacing of 10 it stands 3 + 2 = 5
        // units from the box. It reaches half a space beyond the outer strings in use.
        marks.markX = left - int(0.3 * s) - int(0.5 * s) / 2;
        marks.markTop = stringY(y, bar, highest) - s / 2;
        marks.markBottom = stringY(y, bar, lowest) + s / 2;
    }
    // Has to come before drawBrushOrArpeggio, which takes its positions from m_lastMarks. The
    // greyed pass stores the marks but doesn't draw them, so they aren't drawn twice.
    m_lastMarks = marks;
    if (!greyedPass && marks.hasMark && highest != INT_MIN)
        drawBrushOrArpeggio(painter, bar, y);
    if (rhythmShown() && m_style.circleAroundHalfAndWhole && halfOrWhole && highest != INT_MIN) {
        const QPointF centre((left + right) / 2, (top + bottom) / 2);
        // Radii of half the side times the root of 2 take the ellipse through the corners of the
        // box, widened by one unit on each side. A box of 20 by 10 gives radii of about 15.6 and
        // 8.5.
        const double rx = (right - left + 2) * std::sqrt(2.0) / 2;
        const double ry = (bottom - top + 2) * std::sqrt(2.0) / 2;
        marks.circleRect = QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(halfOrWholeAtFullEmphasis ? beatPen() : grayedPen());
        painter->drawEllipse(centre, rx, ry);
        painter->restore();
        // Written to the member directly because marks was already copied into it above.
        m_lastMarks.circle = true;
        m_lastMarks.circleRect = marks.circleRect;
    }
    painter->setRenderHint(QPainter::TextAntialiasing, false);
}

void KVStringedTablatureRenderer::drawRest(KVPainter* painter, const kv::Beat* beat, int x, int y,
                                           bool reduced)
{
    if (KVBeatGrouping::isHiddenRest(beat))
        return;
    const int s = lineSpacing();
    const int value = beat->rhythm().getNoteValue();
    const int glyph = restGlyph(value);
    // The row in spaces below the top line: 2 for values 3 and 4, 0 for values above 10, otherwise
    // 1.
    const int k = (value == 3 || value == 4) ? 2 : value > 10 ? 0 : 1;
    const QPointF anchor = glyphLeftAnchor(glyph);
    // Subtracting the anchor puts the glyph's anchor point, not its origin, on the wanted spot.
    const double ox = x - anchor.x();
    const double oy = y + k * s - anchor.y();
    drawGlyph(painter, ox, oy, glyph, reduced);
    const QRectF dot = glyphInkRect(Glyph::augmentationDot);
    const double w = dot.width();
    const double h = dot.height();
    // Dots follow each other at half a space plus a dot's width. With a spacing of 10 and a dot 4
    // wide, they start 12 and 21 units right of the rest's origin.
    for (int i = 1; i <= beat->rhythm().getAugmentationDot(); ++i)
        drawGlyph(painter, int(ox + s / 2.0 + (s / 2.0 + w) * i - w / 2), int(oy - h / 2),
                  Glyph::augmentationDot, reduced);
}

// Stacks the marks upward from one space above the top line. The order in which glyphs are added
// is the order on the page, with the first nearest the strings.
void KVStringedTablatureRenderer::drawArticulations(KVPainter* painter, int accents, int ornament,
                                                    int x, int y, bool reduced)
{
    std::vector<int> glyphs;
    if (accents & kv::Note::Accent)
        glyphs.push_back(Glyph::accentuated);
    if (accents & kv::Note::StrongAccent)
        glyphs.push_back(Glyph::strongAccent);
    if (accents & kv::Note::Tenuto)
        glyphs.push_back(Glyph::tenuto);
    if (accents & kv::Note::Staccato)
        glyphs.push_back(Glyph::staccato);
    if (accents & kv::Note::Staccatissimo)
        glyphs.push_back(Glyph::staccatissimo);
    static const int ornaments[] = {Glyph::Grupetto, Glyph::GrupettoInverted, Glyph::Mordent,
                                    Glyph::MordentUpper};
    // Ornaments count from 1 and the table from 0, so 2 picks GrupettoInverted; 0 and values above
    // 4 add nothing.
    if (ornament >= 1 && ornament <= 4)
        glyphs.push_back(ornaments[ornament - 1]);
    double cy = y - lineSpacing();
    for (int glyph : glyphs) {
        const QPointF anchor = glyphLeftAnchor(glyph);
        drawGlyph(painter, x - anchor.x(), cy - anchor.y(), glyph, reduced);
        // Moves up by the height of the glyph just drawn, so marks of different sizes don't need a
        // fixed row height.
        cy -= glyphInkRect(glyph).height();
    }
}

void KVStringedTablatureRenderer::drawTremolo(KVPainter* painter, const kv::Beat* beat, int x,
                                              int y, const kv::Bar* bar, int lowestString,
                                              bool reduced)
{
    const utils::rational& t = beat->tremolo();
    int glyph = Glyph::missing;
    // The comparison is exact; a length other than these three leaves the glyph at Glyph::missing.
    if (t == utils::rational(1, 2))
        glyph = Glyph::tremoloPicking;
    else if (t == utils::rational(1, 4))
        glyph = Glyph::tremoloPickingDouble;
    else if (t == utils::rational(1, 8))
        glyph = Glyph::tremoloPickingQuad;
    // INT_MAX means that no note was measured; using it as a string would overflow in stringY.
    const int string = lowestString == INT_MAX ? 0 : lowestString;
    const double top = stringY(y, bar, string) + lineSpacing() / 2;
    drawGlyph(painter, x - glyphLeftAnchor(glyph).x(), top - glyphInkRect(glyph).top(), glyph,
              reduced);
}

// Draws the mark described by m_lastMarks, at full emphasis. Up means toward the top of the page,
// so the tip lies above markTop; otherwise it lies below markBottom.
void KVStringedTablatureRenderer::drawBrushOrArpeggio(KVPainter* painter, const kv::Bar* bar, int y)
{
    const BeatMarks& m = m_lastMarks;
    const int s = lineSpacing();
    // K sets the width of the arrowhead and L its length: 5 and 8 at a spacing of 10.
    const int K = int(0.5 * s);
    const int L = int(0.8 * s);
    const QPen pen = beatPen();
    painter->save();
    painter->setPen(pen);
    painter->setBrush(QBrush(pen.color()));
    const auto triangle = [&](const QPointF& a, const QPointF& b, const QPointF& tip) {
        const QPointF points[] = {a, b, tip};
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawConvexPolygon(points, 3);
    };
    if (m.arpeggio) {
        const QRectF ink = glyphInkRect(Glyph::arpeggio);
        const int gx = int(m.markX - ink.width() / 2);
        int gy = stringY(y, bar, m.lowestString) - s / 2;
        // One wave glyph for each string from the lowest to the highest, including strings without
        // a note. Strings 1 to 4 give four glyphs, each one space higher.
        for (int string = m.lowestString; string <= m.highestString; ++string, gy -= s)
            drawGlyph(painter, gx, gy, Glyph::arpeggio, false);
        RenderContext* impl = context();
        // The context's setting can suppress the arrow of an upward arpeggio only; a downward one
        // keeps its arrow.
        if (!(impl && !impl->drawArpeggioArrow() && m.up)) {
            const double xa = m.markX - 1;
            if (m.up)
                triangle(QPointF(xa - 0.6 * K, m.markTop), QPointF(xa + 0.6 * K, m.markTop),
                         QPointF(xa, m.markTop - 1.2 * L));
            else
                triangle(QPointF(xa - 0.6 * K, m.markBottom), QPointF(xa + 0.6 * K, m.markBottom),
                         QPointF(xa, m.markBottom + 1.2 * L));
        }
    } else if (m.up) {
        // The line runs on to the tip of the arrowhead, L beyond the end of the mark.
        painter->drawLine(QPointF(m.markX, m.markTop - L), QPointF(m.markX, m.markBottom));
        triangle(QPointF(m.markX - K / 2, m.markTop), QPointF(m.markX + K / 2, m.markTop),
                 QPointF(m.markX, m.markTop - L));
    } else {
        painter->drawLine(QPointF(m.markX, m.markTop), QPointF(m.markX, m.markBottom + L));
        triangle(QPointF(m.markX - K / 2, m.markBottom), QPointF(m.markX + K / 2, m.markBottom),
                 QPointF(m.markX, m.markBottom + L));
    }
    // Also undoes the antialiasing that triangle switched on.
    painter->restore();
}
