#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/keysignature.h"
#include "kv/masterbar.h"
#include "kv/music.h"
#include "kv/note.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/glyphid.h"
#include "renderer/kvglyphcache.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/kvrendererstylesheet.h"
#include "renderer/stylekeytable.h"

#include <algorithm>
#include <cmath>

namespace {

using Style = KVStandardNotationRenderer::Style;
using Key = StyleKey<Style>;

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

KVStandardNotationRenderer::KVStandardNotationRenderer(KVScoreSystem* system)
    : KVStaffRenderer(system, 1.0f)
{
    if (const KVRendererImpl* impl = renderer())
        applyStylesheet(impl->stylesheet());
}

KVStandardNotationRenderer::~KVStandardNotationRenderer() = default;

bool KVStandardNotationRenderer::drawsBends() const
{
    return m_style.drawBends;
}

void KVStandardNotationRenderer::staffExtent(const kv::Bar*, int* top, int* bottom)
{
    *top = std::min(*top, 0);
    *bottom = std::max(*bottom, 5 * lineSpacing());
}

void KVStandardNotationRenderer::linesExtent(const kv::Bar*, int* top, int* bottom)
{
    *top = std::min(*top, 0);
    *bottom = std::max(*bottom, 4 * lineSpacing());
}

void KVStandardNotationRenderer::clefWidth(const kv::Bar*, int* left, int* right)
{
    *left = std::min(*left, 0);
    *right = std::max(*right, 7 * lineSpacing() / 2);
}

void KVStandardNotationRenderer::clefHeight(const kv::Bar* bar, int* top, int* bottom)
{
    const int ls = lineSpacing();
    const int glyph = clefGlyph(bar);
    const QPointF anchor = glyphLeftAnchor(glyph);
    const QRectF ink = glyphInkRect(glyph);
    const unsigned half = unsigned(clefLine(bar)) * unsigned(ls) >> 1;
    int t = int(double(int(half)) - anchor.y() + ink.y());
    int u = int(t + ink.height());
    const int ottava = bar ? bar->ottavia() : 0;
    if (ottava == -1 || ottava == -2)
        t -= ls;
    if (ottava == 1 || ottava == 2)
        u += ls;
    *top = std::min(*top, t);
    *bottom = std::max(*bottom, u);
}

void KVStandardNotationRenderer::keySignatureWidth(const kv::Bar* bar, int* left, int* right)
{
    *left = std::min(*left, 0);
    const kv::MasterBar* master = bar ? bar->masterBar() : nullptr;
    if (!master)
        return;
    const kv::MasterBar* previous = master->previousMasterBar();
    const int key = master->keySignature().getNbAccidentals();
    const int previousKey = previous ? previous->keySignature().getNbAccidentals() : 0;
    const int k = std::abs(key);
    const int kp = std::abs(previousKey);
    const int ls = lineSpacing();
    const KVRendererImpl* impl = renderer();
    const int space = impl ? impl->spaceSize() : ls;
    KVRendererImpl* glyphs = renderer();
    auto inkWidth = [glyphs](int glyph) {
        return glyphs ? glyphs->glyphCache().glyphInkRect(1.0f, unsigned(glyph)).width() : 0.0;
    };
    int w = k < kp || k > 0 ? ls : 0;
    const bool kindChanges = previous && k > 0 && kp > 0 && (key > 0) != (previousKey > 0);
    if (kindChanges)
        w += int(inkWidth(Glyph::natural) + space * std::min(kp, 7 - k));
    else if (k < kp)
        w += int(inkWidth(Glyph::natural) + space * (kp - k - 1));
    if (k > 0)
        w += int(inkWidth(key > 0 ? Glyph::sharp : Glyph::flat) + space * (k - 1));
    *right = std::max(*right, w);
}

void KVStandardNotationRenderer::keySignatureHeight(const kv::Bar* bar, int* top, int* bottom)
{
    const int glyph = clefGlyph(bar);
    const QPointF anchor = glyphLeftAnchor(glyph);
    const QRectF ink = glyphInkRect(glyph);
    const int f = int(ink.y() + anchor.y() - 4 * lineSpacing());
    *top = std::min(*top, f);
    *bottom = std::max(*bottom, f);
}

void KVStandardNotationRenderer::timeSignatureWidth(const kv::Bar*, int* left, int* right)
{
    *left = std::min(*left, 0);
    *right = std::max(*right, 4 * lineSpacing());
}

void KVStandardNotationRenderer::timeSignatureHeight(const kv::Bar*, int* top, int* bottom)
{
    *top = std::min(*top, 0);
    *bottom = std::max(*bottom, 4 * lineSpacing());
}

int KVStandardNotationRenderer::lineOfNote(const kv::Note* note)
{
    const kv::Bar* bar = note ? note->bar() : nullptr;
    if (!bar)
        return 0;
    return kv::Music::staffLineFromPitch(bar->writtenPitch(note->pitch()), bar->clef(),
                                         bar->ottavia());
}

void KVStandardNotationRenderer::headExtent(int noteValue, int, int, int* left, int* right)
{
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
    *left = first;
    *right = int(first + ink.width());
}

int KVStandardNotationRenderer::applyStylesheet(const KVRendererStylesheet* stylesheet)
{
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
    if (ls <= 0)
        return 0;
    return int(double(y + ls / 8) / (ls * 0.5));
}

int KVStandardNotationRenderer::yOfLine(int line)
{
    return line * lineSpacing() / 2;
}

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
            return Glyph::sixtyFourthRest;
        default:
            return Glyph::missing;
        }
    }
    if (noteValue == 2)
        return Glyph::whole;
    if (noteValue == 3)
        return Glyph::half;
    if (noteValue >= 4 && noteValue <= 10)
        return Glyph::quarter;
    return Glyph::missing;
}

int KVStandardNotationRenderer::extraFlagCount(int noteValue)
{
    return noteValue >= 6 && noteValue <= 10 ? noteValue - 5 : 0;
}
