/*
 * Supplies the shared base behaviour of the staff renderers: metrics and drawing calls forwarded
 * to the render context, neutral defaults for the layout and drawing operations, and the style
 * values common to staves. The context is looked up through the system on each call, and without
 * one the metrics come back empty. The clef and fingering functions are plain lookups from model
 * values to glyphs or staff positions. Beat grouping is delegated to KVBeatGrouping, which fills
 * the voice vectors held here and calls back into the virtual beaming step. A subclass overrides
 * the operations its staff needs, and its applyStylesheet is expected to run the base version too,
 * since the shared style members are filled there.
 */
#include "renderer/staves/kvstaffrenderer.h"

#include "kv/bar.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/staves/kvbeatgrouping.h"

#include <QLineF>

#include <algorithm>

namespace {

// Stores value in member; lowers level to keyLevel when it differed.
template <typename T>
void store(T& member, const T& value, int keyLevel, int& level)
{
    // Written with == because that is the one comparison T has to offer. The level can just go
    // down: after a change with key level 1, a later change with key level 3 leaves it at 1, so
    // the order of the reads does not affect the result.
    if (!(member == value))
        level = std::min(level, keyLevel);
    member = value;
}

} // namespace

KVStaffRenderer::KVStaffRenderer(SystemContext* system, float scale)
    : m_system(system), m_scale(scale)
{
}

KVStaffRenderer::~KVStaffRenderer() = default;

// Null without a system, which is why the helpers below test the result before using it.
RenderContext* KVStaffRenderer::context() const
{
    return m_system ? m_system->context() : nullptr;
}

// Writes nothing, and restoreBarLayout below accordingly leaves position alone. Override the two
// together: a mismatch would shift the reads of whatever follows in the cache.
void KVStaffRenderer::saveBarLayout(const kv::Bar*, QVector<int>&) {}

void KVStaffRenderer::restoreBarLayout(const kv::Bar*, const QVector<int>&, int&) {}

int KVStaffRenderer::lineSpacing() const
{
    RenderContext* impl = context();
    const int space = impl ? impl->spaceSize() : 0;
    // Truncated, not rounded: a space size of 7 at the tablature scale 1.5 gives 10, not 10.5.
    // Positions derived from it inherit that loss.
    return int(float(space) * m_scale);
}

// Like the other glyph metrics, it passes the renderer's own scale, so a tablature glyph measures
// 1.5 times its notation size. Without a context the result is an empty value, not an error.
QPointF KVStaffRenderer::glyphLeftAnchor(int glyph) const
{
    RenderContext* impl = context();
    return impl ? impl->glyphLeftAnchor(m_scale, unsigned(glyph)) : QPointF();
}

QPointF KVStaffRenderer::glyphRightAnchor(int glyph) const
{
    RenderContext* impl = context();
    return impl ? impl->glyphRightAnchor(m_scale, unsigned(glyph)) : QPointF();
}

QRectF KVStaffRenderer::glyphInkRect(int glyph) const
{
    RenderContext* impl = context();
    return impl ? impl->glyphInkRect(m_scale, unsigned(glyph)) : QRectF();
}

QRectF KVStaffRenderer::glyphBox(int glyph) const
{
    RenderContext* impl = context();
    return impl ? impl->glyphBox(m_scale, unsigned(glyph)) : QRectF();
}

// Text is measured at 1.0 whatever m_scale is, matching selectFont, which sets the font at the
// same 1.0. Changing one without the other would make measured and drawn text differ.
QRectF KVStaffRenderer::textRect(TextFontRole role, const QString& text) const
{
    RenderContext* impl = context();
    return impl ? impl->textRect(role, 1.0f, text) : QRectF();
}

QRectF KVStaffRenderer::numberRect(TextFontRole role, int number) const
{
    RenderContext* impl = context();
    return impl ? impl->numberRect(role, 1.0f, number) : QRectF();
}

void KVStaffRenderer::drawGlyph(KVPainter* painter, double x, double y, int glyph,
                                bool greyed) const
{
    RenderContext* impl = context();
    if (impl && painter)
        painter->drawGlyphAt(impl, m_scale, glyph, x, y, greyed);
}

// Forwards to the virtual double overload, so overriding that one catches both. A subclass that
// declares one overload hides the other from calls made through the subclass type.
void KVStaffRenderer::drawGlyph(KVPainter* painter, int x, int y, int glyph, bool greyed) const
{
    drawGlyph(painter, double(x), double(y), glyph, greyed);
}

void KVStaffRenderer::selectFont(TextFontRole role, KVPainter* painter) const
{
    if (RenderContext* impl = context())
        impl->applyFont(role, painter, 1.0f);
}

// Uses whatever font the painter holds, so selectFont has to come first with the role that
// textRect measured.
void KVStaffRenderer::drawText(KVPainter* painter, double x, double y, const QString& text) const
{
    if (painter)
        painter->drawText(QPointF(x, y), text);
}

void KVStaffRenderer::drawNumber(KVPainter* painter, double x, double y, int number) const
{
    if (painter)
        painter->drawText(QPointF(x, y), QString::number(number));
}

bool KVStaffRenderer::drawsBends() const
{
    return false;
}

void KVStaffRenderer::collectBarHeaderBandElements(int, const kv::MasterBar*) {}

void KVStaffRenderer::collectBandElements(int, const utils::rational&, const kv::Bar*) {}

QString KVStaffRenderer::debugHtml(const QPoint&, int bar, int staff)
{
    return QStringLiteral("<p><i>No information for barIndex %1 staffIndex %2</i></p>")
        .arg(bar, 0, 10, QLatin1Char(' '))
        .arg(staff, 0, 10, QLatin1Char(' '));
}

void KVStaffRenderer::prepareNotes(const kv::Bar*) {}

void KVStaffRenderer::beginPlacement() {}

void KVStaffRenderer::placeBeat(const kv::Bar*, const utils::rational&, int, int) {}

void KVStaffRenderer::endPlacement() {}

// The empty extent (0, 0) is neutral for a caller that merges extents by minimum and maximum
// around the top line.
VerticalExtent KVStaffRenderer::staffExtent(const kv::Bar*)
{
    return {};
}

VerticalExtent KVStaffRenderer::linesExtent(const kv::Bar*)
{
    return {};
}

// Five lines for a null bar as well; restLine in the standard notation renderer may pass null.
int KVStaffRenderer::lineCount(const kv::Bar*) const
{
    return 5;
}

int KVStaffRenderer::clefGlyph(const kv::Bar* bar) const
{
    // A null bar counts as treble here and in clefLine, so that glyph and line still match each
    // other.
    return glyphOfClef(bar ? bar->clef() : kv::Bar::Treble);
}

int KVStaffRenderer::clefLine(const kv::Bar* bar) const
{
    return lineOfClef(bar ? bar->clef() : kv::Bar::Treble);
}

int KVStaffRenderer::glyphOfClef(int clef)
{
    switch (clef) {
    case kv::Bar::NoClef:
        return Glyph::missing;
    case kv::Bar::Bass:
    case kv::Bar::BassOctaveDown:
    case kv::Bar::BassOctaveUp:
    case kv::Bar::BaritoneF:
        return Glyph::FClef;
    case kv::Bar::Alto:
    case kv::Bar::Tenor:
    case kv::Bar::BaritoneC:
    case kv::Bar::MezzoSoprano:
    case kv::Bar::Soprano:
        return Glyph::CClef;
    case kv::Bar::Neutral:
        return Glyph::neutral;
    case kv::Bar::Tablature:
        return Glyph::tabClef;
    // Takes in the treble clefs, with or without octave, and the French clef, as well as unknown
    // values. The octave variants share their parent's sign; the 8 or 15 is handled separately by
    // clefOctaveMark.
    default:
        return Glyph::GClef;
    }
}

// Lines are even numbers, 0 the top line and 8 the bottom one. Treble gives 6, the second line
// from below, where G stands; bass gives 2, the second line from above, where F stands.
int KVStaffRenderer::lineOfClef(int clef)
{
    // The line the clef's sign marks (half spaces down from the top line).
    switch (clef) {
    case kv::Bar::Treble:
    case kv::Bar::TrebleOctaveDown:
    case kv::Bar::TrebleOctaveUp:
    case kv::Bar::MezzoSoprano:
        return 6;
    case kv::Bar::Bass:
    case kv::Bar::BassOctaveDown:
    case kv::Bar::BassOctaveUp:
    case kv::Bar::Tenor:
        return 2;
    case kv::Bar::French:
    case kv::Bar::Soprano:
        return 8;
    case kv::Bar::BaritoneC:
        return 0;
    // The middle line, for alto and baritone F, and also for the neutral, tablature and absent
    // clefs.
    default:
        return 4;
    }
}

// Leaves the caller's bounds as they are, which is right for an operation that widens them: no
// beats, no widening. The vertical counterpart below does the same.
void KVStaffRenderer::beatHorizontalExtent(const utils::rational&, const kv::Bar*, int, int*, int*,
                                           int*, utils::rational*)
{
}

void KVStaffRenderer::beatVerticalExtent(const utils::rational&, const kv::Bar*, int, int*, int*,
                                         int*, int*)
{
}

HorizontalExtent KVStaffRenderer::clefWidth(const kv::Bar*)
{
    return {};
}

VerticalExtent KVStaffRenderer::clefHeight(const kv::Bar*)
{
    return {};
}

HorizontalExtent KVStaffRenderer::keySignatureWidth(const kv::Bar*)
{
    return {};
}

VerticalExtent KVStaffRenderer::keySignatureHeight(const kv::Bar*)
{
    return {};
}

HorizontalExtent KVStaffRenderer::timeSignatureWidth(const kv::Bar*)
{
    return {};
}

VerticalExtent KVStaffRenderer::timeSignatureHeight(const kv::Bar*)
{
    return {};
}

kv::Note* KVStaffRenderer::noteAt(const utils::rational&, const kv::Bar*, int, int)
{
    return nullptr;
}

int KVStaffRenderer::lineOfNote(const kv::Note*)
{
    return 0;
}

int KVStaffRenderer::lineZeroOffset()
{
    return 0;
}

void KVStaffRenderer::prepareBandPass(const kv::Track*, int, int) {}

HorizontalExtent KVStaffRenderer::headExtent(int)
{
    return {};
}

// Compares each style value with the stored one and returns the lowest level among those that
// changed. If hopoMode and drawSlOnSlides both change, the levels 1 and 3 give 1. A null
// stylesheet keeps the old values and reports 6.
int KVStaffRenderer::applyStylesheet(const KVRendererStylesheet* stylesheet)
{
    int level = 6;
    if (!stylesheet)
        return level;
    const auto s = stylesheet;
    store(m_repeatWidth, s->floatValue(QStringLiteral("Staff/repeatWidth"), 0.0f), 6, level);
    store(m_repeatSpace, s->floatValue(QStringLiteral("Staff/repeatSpace"), 0.0f), 6, level);
    store(m_staffLinesColor, s->colorValue(QStringLiteral("Staff/staffLinesColor"), QColor()), 6,
          level);
    store(m_barLinesColor, s->colorValue(QStringLiteral("Staff/barLinesColor"), QColor()), 6,
          level);
    store(m_showTupletDenominator,
          s->boolValue(QStringLiteral("Staff/showTupletDenominator"), false), 6, level);
    store(m_tupletMode, s->intValue(QStringLiteral("Staff/tupletMode"), 0), 6, level);
    store(m_hideMultipleTiedNotes,
          s->boolValue(QStringLiteral("Staff/hideMultipleTiedNotes"), false), 6, level);
    store(m_fingeringMode, s->intValue(QStringLiteral("Staff/fingeringMode"), 0), 6, level);
    store(m_leftFingeringMode, s->intValue(QStringLiteral("Staff/leftFingeringMode"), 0), 6, level);
    store(m_hopoMode, s->intValue(QStringLiteral("Staff/hopoMode"), 0), 1, level);
    store(m_drawSlOnSlides, s->boolValue(QStringLiteral("Staff/drawSlOnSlides"), false), 3, level);
    store(m_drawTimeSignatureC, s->boolValue(QStringLiteral("Staff/drawTimeSignatureC"), false), 6,
          level);
    // Rebuilt without a comparison, so a changed opacity alone does not lower the returned level.
    m_grayedPen = greyPenFor(s);
    return level;
}

QPen KVStaffRenderer::greyPenFor(const KVRendererStylesheet* stylesheet)
{
    const float opacity =
        stylesheet ? stylesheet->floatValue(QStringLiteral("Global/GrayedOpacity"), 0.0f) : 0.0f;
    // Higher opacity gives a darker grey: 0.25 gives 191 and 0.5 gives 127, both truncated. A null
    // stylesheet counts as opacity 0 and gives white. The clamp keeps opacities outside 0 to 1
    // within what QColor accepts.
    const int grey = std::clamp(int((1.0f - opacity) * 255.0f), 0, 255);
    QPen pen;
    pen.setColor(QColor(grey, grey, grey, 255));
    return pen;
}

void KVStaffRenderer::drawBarMarks(KVPainter*, const kv::Bar*, int, int, bool) {}

void KVStaffRenderer::drawBeat(KVPainter*, const kv::ScoreCursor*, int, const utils::rational&,
                               const kv::Bar*, int, int, bool)
{
}

void KVStaffRenderer::drawCursor(KVPainter*, const kv::ScoreCursor*, int, const utils::rational&,
                                 const kv::Bar*, int, int)
{
}

QRectF KVStaffRenderer::beatRect(const kv::ScoreCursor*, int, const utils::rational&,
                                 const kv::Bar*, int, int)
{
    return QRectF(0.0, 0.0, 0.0, 0.0);
}

void KVStaffRenderer::prepareDrawing(KVPainter*, const kv::Track*, int, int) {}

void KVStaffRenderer::drawBendsAndArcs(KVPainter*, const kv::Track*, int, int) {}

int KVStaffRenderer::lineAtY(int)
{
    return 0;
}

int KVStaffRenderer::yOfLine(int)
{
    return 0;
}

// Finger 1 is the thumb, shown as t or p by the style mode. The numbers after it are one ahead of
// their digits, so finger 3 is drawn as 2, and 6 stands for the digit 0.
int KVStaffRenderer::leftFingeringGlyph(int finger) const
{
    switch (finger) {
    case 1:
        return m_leftFingeringMode != 0 ? Glyph::Fingering_p : Glyph::Fingering_t;
    case 2:
        return Glyph::Fingering_1;
    case 3:
        return Glyph::Fingering_2;
    case 4:
        return Glyph::Fingering_3;
    case 5:
        return Glyph::Fingering_4;
    case 6:
        return Glyph::Fingering_0;
    default:
        return Glyph::missing;
    }
}

int KVStaffRenderer::rightFingeringGlyph(int finger) const
{
    // Rows are the fingering mode, columns the finger less one. The first three rows differ in the
    // last letter alone (c, x, e); the fourth also starts with t. Mode 3 with finger 5 therefore
    // gives o.
    static constexpr int table[4][5] = {
        {Glyph::Fingering_p, Glyph::Fingering_i, Glyph::Fingering_m, Glyph::Fingering_a,
         Glyph::Fingering_c},
        {Glyph::Fingering_p, Glyph::Fingering_i, Glyph::Fingering_m, Glyph::Fingering_a,
         Glyph::Fingering_x},
        {Glyph::Fingering_p, Glyph::Fingering_i, Glyph::Fingering_m, Glyph::Fingering_a,
         Glyph::Fingering_e},
        {Glyph::Fingering_t, Glyph::Fingering_i, Glyph::Fingering_m, Glyph::Fingering_a,
         Glyph::Fingering_o},
    };
    // Guards both table indices, since the mode comes unchecked from the stylesheet.
    if (m_fingeringMode < 0 || m_fingeringMode > 3 || finger < 1 || finger > 5)
        return Glyph::missing;
    return table[m_fingeringMode][finger - 1];
}

void KVStaffRenderer::barRhythmicLayout(const kv::Bar& bar, BeatLayoutRecords& records)
{
    KVBeatGrouping::barRhythmicLayout(bar, records);
}

void KVStaffRenderer::buildBeatLayouts(const kv::Bar& bar)
{
    // Refills m_voices, so voices() describes the last bar passed in. The lambda goes through the
    // virtual barRhythmicLayout, which lets a subclass change the beaming while the later grouping
    // steps stay the same.
    KVBeatGrouping::buildBeatLayouts(
        bar, m_voices,
        [this](const kv::Bar& b, BeatLayoutRecords& records) { barRhythmicLayout(b, records); });
}

void KVStaffRenderer::groupTuplets(BeatLayoutRecords& records)
{
    KVBeatGrouping::groupTuplets(records);
}

void KVStaffRenderer::fitBeamsToTuplets(BeatLayoutRecords& records)
{
    KVBeatGrouping::fitBeamsToTuplets(records);
}

void KVStaffRenderer::groupGraceNotes(BeatLayoutRecords& records)
{
    KVBeatGrouping::groupGraceNotes(records);
}
