/*
 * Tests the band renderers for the class and parameters each kind gets, the sizes they report, and
 * the order in which KVBandDrawing calls them. Class and parameter checks read one shared registry
 * built without a system. Most size checks build a score, take a system from it and ask that
 * system's own renderers, because the answers depend on its staff space and on the bands
 * registered in it. The drawing test swaps in renderers that append to one shared log, so the
 * order of calls across renderers can be compared as a single list.
 */
#include "renderer/bands/kvbandrenderers.h"

#include "kv/automation.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/bands/bandtestscore.h"
#include "renderer/bands/kvalternateendingsrenderer.h"
#include "renderer/bands/kvbanddrawing.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/bands/kvbankchangebandrenderer.h"
#include "renderer/bands/kvchordbandrenderer.h"
#include "renderer/bands/kvcrescendobandrenderer.h"
#include "renderer/bands/kvdirectionbandrenderer.h"
#include "renderer/bands/kvdynamicsbandrenderer.h"
#include "renderer/bands/kvfadeinbandrenderer.h"
#include "renderer/bands/kvfermatabandrenderer.h"
#include "renderer/bands/kvfingeringbandrenderer.h"
#include "renderer/bands/kvfontelementbandrenderer.h"
#include "renderer/bands/kvhopobandrenderer.h"
#include "renderer/bands/kvpickupbandrenderer.h"
#include "renderer/bands/kvtempoautomationbandrenderer.h"
#include "renderer/bands/kvtextandlinebandrenderer.h"
#include "renderer/bands/kvtextbandrenderer.h"
#include "renderer/bands/kvtrillbandrenderer.h"
#include "renderer/bands/kvtripletfeelbandrenderer.h"
#include "renderer/bands/kvvibratobandrenderer.h"
#include "renderer/bands/kvvolumeautomationbandrenderer.h"
#include "renderer/bands/kvwahwahbandrenderer.h"
#include "renderer/bands/kvwholewhammybarbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "support/scorebuilder.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

using Shown = BandTestScore;

// A `space` of 0 does not mean a staff space of zero: SizesFollowTheSystemsStaffSpace asserts that
// the score built with it has a positive spaceSize(). That test passes 2 * s to get a second score
// at twice the size.
Shown guitar(int bars, int space = 0)
{
    ScoreBuilder builder;
    builder.bars(bars).track("e-gtr6", "Lead");
    for (int bar = 0; bar < bars; ++bar)
        builder.at(bar).beats("4@1:3 4@2:5 4@3:0 4@4:2");
    return Shown(builder.build(), space);
}

// A set made for no system: what the renderers are, not what they measure.
KVBandRenderer* bandRenderer(int kind)
{
    // Built on the first call and kept until the program ends, so the returned pointers stay valid
    // across tests. These renderers have a null system; ask them only for things that do not
    // depend on one.
    static const KVBandRenderers renderers(nullptr);
    return renderers.bandRenderer(kind);
}

// Gives null both when the kind has no renderer and when its class does not fit T. Unlike the
// typeid comparison, the cast also accepts classes derived from T.
template <typename T>
T* rendererAs(int kind)
{
    return dynamic_cast<T*>(bandRenderer(kind));
}

// Logs every call it gets as one line.
class LoggingRenderer : public KVBandRenderer
{
public:
    // The log is held by reference so that several renderers can write into one sequence. The
    // vector must outlive them all.
    LoggingRenderer(std::string name, std::vector<std::string>& log, SystemContext* system)
        : KVBandRenderer(system), m_name(std::move(name)), m_log(log)
    {
    }
    // None of the overrides touches the painter, so the drawing can run with a null one.
    void beginBand(KVPainter*) override { m_log.push_back(m_name + " begin"); }
    void endBand(KVPainter*) override { m_log.push_back(m_name + " end"); }
    void beginBar(KVPainter*) override { m_log.push_back(m_name + " bar"); }
    void nextElement(KVPainter*) override { m_log.push_back(m_name + " next"); }
    void renderBarElement(KVPainter*, int x, int y, int width, int height, int bar, int staff,
                          int data) override
    {
        // Each arg() fills the lowest-numbered marker still open, so the calls must stay in the
        // order of the numbers in the text. The line is compared word for word with the expected
        // log, so a change in the wording has to be made there too.
        m_log.push_back(m_name + QStringLiteral(" barElement %1,%2 %3x%4 bar %5 staff %6 data %7")
                                     .arg(x)
                                     .arg(y)
                                     .arg(width)
                                     .arg(height)
                                     .arg(bar)
                                     .arg(staff)
                                     .arg(data)
                                     .toStdString());
    }
    void renderBeatElement(BandElement e) override
    {
        m_log.push_back(m_name +
                        QStringLiteral(" beatElement %1,%2 %3x%4 left %5 bar %6 at %7 data %8")
                            .arg(e.x)
                            .arg(e.y)
                            .arg(e.width)
                            .arg(e.height)
                            .arg(e.left)
                            .arg(e.bar)
                            .arg(e.offset.toFloat())
                            .arg(e.data)
                            .toStdString());
        // Checked during the call, because the log line has no room for the system. A renderer
        // that receives beat elements needs expectedSystem set first, or the comparison runs
        // against null.
        EXPECT_EQ(system(), expectedSystem);
    }
    // Read only by renderBeatElement. A renderer that is given bar elements alone, like the
    // fermata in the drawing test, can leave it null.
    KVScoreSystem* expectedSystem = nullptr;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

} // namespace

TEST(BandRenderers, RegistryHoldsOneRendererPerKind)
{
    const KVBandRenderers renderers(nullptr);
    const std::map<int, KVBandRenderer*>& map = renderers.bandRenderers();
    // The count takes in map entries whose renderer is null, so it is the number of kinds and not
    // the number of renderers.
    ASSERT_EQ(map.size(), 78u);
    std::set<KVBandRenderer*> distinct;
    for (const auto& [kind, renderer] : map) {
        // Kinds 57 to 61 may stand in the map only with a null renderer, so code that walks the
        // map has to test the pointer before using it. They skip the checks below, which need a
        // real renderer.
        if (kind >= 57 && kind <= 61) {
            EXPECT_EQ(renderer, nullptr) << kind;
            continue;
        }
        ASSERT_NE(renderer, nullptr) << kind;
        // insert() reports false when the pointer is already in the set. Two kinds sharing a
        // renderer would also leave kindOf() with no single answer for it.
        EXPECT_TRUE(distinct.insert(renderer).second) << "kind " << kind << " shares a renderer";
        EXPECT_EQ(renderers.kindOf(renderer), kind);
    }
    // -1 and 78 are the nearest values outside the kinds 0 to 77. An unknown kind gives null, not
    // a failure.
    EXPECT_EQ(renderers.bandRenderer(-1), nullptr);
    EXPECT_EQ(renderers.bandRenderer(78), nullptr);
}

// Works in two stages: first the exact class of sample kinds, then the constructor-like settings
// read back through a cast to the class that offers them.
TEST(BandRenderers, KindsGetTheirClassesAndParameters)
{
    struct Case
    {
        std::vector<int> kinds;
        // type_info cannot be copied, so the table keeps a reference. That is sound because typeid
        // objects live until the program ends.
        const std::type_info& type;
    };
    // Runs of kinds are sampled at their ends: 1 and 10, 64 and 73 for the fingerings, 11 and 18
    // for the strings, 50 and 54 for the lyrics lines.
    const std::vector<Case> cases = {
        {{0, 19, 22, 34, 39, 48}, typeid(KVFontElementBandRenderer)},
        {{1, 10, 64, 73}, typeid(KVFingeringBandRenderer)},
        {{74}, typeid(KVDynamicsBandRenderer)},
        {{11, 18}, typeid(KVHOPOBandRenderer)},
        {{20, 21, 28, 29, 30, 31, 36}, typeid(KVTextAndLineBandRenderer)},
        {{23}, typeid(KVFadeInBandRenderer)},
        {{24, 25, 26, 27}, typeid(KVVibratoBandRenderer)},
        {{32}, typeid(KVTrillBandRenderer)},
        {{33, 35, 37, 42, 45, 49, 50, 54, 62, 63}, typeid(KVTextBandRenderer)},
        {{38}, typeid(KVWahWahBandRenderer)},
        {{40}, typeid(KVWholeWhammyBarBandRenderer)},
        {{41}, typeid(KVChordBandRenderer)},
        {{43}, typeid(KVAlternateEndingsRenderer)},
        {{44}, typeid(KVDirectionBandRenderer)},
        {{46}, typeid(KVPickupBandRenderer)},
        {{47}, typeid(KVFermataBandRenderer)},
        {{55}, typeid(KVTempoAutomationBandRenderer)},
        {{56}, typeid(KVVolumeAutomationBandRenderer)},
        {{75}, typeid(KVCrescendoBandRenderer)},
        {{76}, typeid(KVTripletFeelBandRenderer)},
        {{77}, typeid(KVBankChangeBandRenderer)},
    };
    for (const Case& c : cases) {
        // typeid of the dereferenced pointer names the object's real class, so a derived class
        // does not pass for its base. A null renderer would make it throw std::bad_typeid.
        for (int kind : c.kinds)
            EXPECT_EQ(typeid(*bandRenderer(kind)), c.type) << kind;
    }

    struct GlyphCase
    {
        int kind;
        int glyph;
        int mode;
    };
    // Kind 74 is a KVDynamicsBandRenderer in the table above and still passes this cast, so that
    // class has to remain a KVFontElementBandRenderer.
    for (const GlyphCase& g :
         {GlyphCase{0, Glyph::slide, BandBetweenBeatsMode}, GlyphCase{5, Glyph::Fingering_p, 0},
          GlyphCase{19, Glyph::pickStrokeUp, 0}, GlyphCase{22, Glyph::letRingThroughout, 0},
          GlyphCase{34, Glyph::rasgueado, 0}, GlyphCase{39, Glyph::Mordent, 0},
          GlyphCase{48, Glyph::Freetime, 0}, GlyphCase{70, Glyph::Fingering_t, 0},
          GlyphCase{74, Glyph::f, 0}}) {
        auto* r = rendererAs<KVFontElementBandRenderer>(g.kind);
        // Has to be an ASSERT, since the next lines dereference the pointer.
        ASSERT_NE(r, nullptr) << g.kind;
        EXPECT_EQ(r->glyph(), g.glyph) << g.kind;
        EXPECT_EQ(r->mode(), g.mode) << g.kind;
    }

    struct LineCase
    {
        int kind;
        KVTextAndLineBandRenderer::Mode mode;
        // The mode decides how this number is read: a glyph id in GlyphMode, a font role in
        // TextMode. Kind 36 is the one row here that holds a role.
        int glyphOrRole;
        bool centredTick;
    };
    for (const LineCase& l :
         {LineCase{20, KVTextAndLineBandRenderer::GlyphMode, Glyph::PM, true},
          LineCase{21, KVTextAndLineBandRenderer::GlyphMode, Glyph::LetRing, true},
          LineCase{28, KVTextAndLineBandRenderer::GlyphMode, Glyph::ottava8va, false},
          LineCase{31, KVTextAndLineBandRenderer::GlyphMode, Glyph::ottava15mb, false},
          LineCase{36, KVTextAndLineBandRenderer::TextMode, Barre, false}}) {
        auto* r = rendererAs<KVTextAndLineBandRenderer>(l.kind);
        EXPECT_EQ(r->mode(), l.mode) << l.kind;
        EXPECT_EQ(r->glyphOrRole(), l.glyphOrRole) << l.kind;
        EXPECT_EQ(r->centredTick(), l.centredTick) << l.kind;
        EXPECT_TRUE(r->dashed()) << l.kind;
    }

    struct WaveCase
    {
        int kind;
        float period, amplitude, joint;
        bool filled;
    };
    // The floats are compared exactly. This holds only while a renderer returns the very value it
    // was given, with no arithmetic on the way.
    for (const WaveCase& w :
         {WaveCase{24, 1.1f, 1.6f, 0.1f, true}, WaveCase{25, 1.6f, 2.0f, 0.1f, true},
          WaveCase{26, 1.3f, 2.2f, 0.0f, false}, WaveCase{27, 1.8f, 2.6f, 0.0f, false}}) {
        auto* r = rendererAs<KVVibratoBandRenderer>(w.kind);
        EXPECT_EQ(r->period(), w.period) << w.kind;
        EXPECT_EQ(r->amplitude(), w.amplitude) << w.kind;
        EXPECT_EQ(r->joint(), w.joint) << w.kind;
        EXPECT_EQ(r->filled(), w.filled) << w.kind;
    }
    auto* trill = rendererAs<KVTrillBandRenderer>(32);
    EXPECT_EQ(trill->period(), 1.0f);
    EXPECT_EQ(trill->amplitude(), 0.6f);
    EXPECT_EQ(trill->joint(), 0.1f);

    struct TextCase
    {
        int kind;
        TextFontRole role;
        bool centred, prefix, chords;
    };
    // In this table only kind 42 uses chord names, only kind 49 has the bracketed prefix and only
    // kind 63 is not centred, so a flag passed in the wrong position shows up.
    for (const TextCase& t :
         {TextCase{33, Normal, true, false, false}, TextCase{37, Capo, true, false, false},
          TextCase{42, Chord, true, false, true}, TextCase{49, Section, true, true, false},
          TextCase{52, Lyric, true, false, false}, TextCase{62, Timer, true, false, false},
          TextCase{63, FreeText, false, false, false}}) {
        auto* r = rendererAs<KVTextBandRenderer>(t.kind);
        EXPECT_EQ(r->fontRole(), t.role) << t.kind;
        EXPECT_EQ(r->centred(), t.centred) << t.kind;
        EXPECT_EQ(r->bracketedPrefix(), t.prefix) << t.kind;
        EXPECT_EQ(r->chordNames(), t.chords) << t.kind;
    }
    // The string index counts from 0: kind 11 is string 0 and kind 18 is string 7.
    for (int kind = 11; kind <= 18; ++kind)
        EXPECT_EQ(rendererAs<KVHOPOBandRenderer>(kind)->stringIndex(), kind - 11);
}

TEST(BandRenderers, SizesFollowTheSystemsStaffSpace)
{
    Shown shown = guitar(2);
    auto system = shown.system(0, 1);
    const int s = shown.impl->spaceSize();
    // With a staff space of 0 many of the expected sizes would be 0 as well, and the comparisons
    // would prove little.
    ASSERT_GT(s, 0);
    struct Case
    {
        int kind;
        int laneExtent;
        int laneHeight;
    };
    // Sizes are whole pixels, so the order of arithmetic matters: with s = 7, s * 3 / 2 is 10,
    // while s * (3 / 2) would be 7. Kind 24 spans two of its 1.1 periods and is one 1.6 amplitude
    // high, both cut to int: 15 by 11 for s = 7. Kind 77 keeps its 4 by 4 whatever the space.
    const std::vector<Case> cases = {
        {77, 4, 4},
        {40, 2 * s, 8 * s},
        {38, s, s},
        {23, s * 3 / 2, 3 * s},
        {56, s, 7 * s},
        {43, 0, 2 * s},
        // The hairpin and the room above it that brings it to the dynamics' letters.
        {75, 0,
         system->ownBandRenderers().bandRenderer(75)->elementInkTop(1) + int(float(s) * 1.6f)},
        {24, int(1.1f * 2.0f * float(s)), int(1.6f * float(s))},
        {36, s, shown.impl->font(Barre, 1.0f).pixelSize()},
        {44, 0, 3 * s},
    };
    for (const Case& c : cases) {
        KVBandRenderer* r = system->ownBandRenderers().bandRenderer(c.kind);
        EXPECT_EQ(r->laneExtent(), c.laneExtent) << c.kind;
        EXPECT_EQ(r->laneHeight(), c.laneHeight) << c.kind;
    }
    // Can come from the registry without a system because its size is fixed.
    KVBandRenderer* bank = bandRenderer(BankChangeBand);
    EXPECT_EQ(bank->elementWidth(), 4);
    EXPECT_EQ(bank->elementHeight(), 4);

    // No exact height is expected here, only that it is positive and that the lane is as high as
    // the element.
    KVBandRenderer* fermata = system->ownBandRenderers().bandRenderer(FermataBand);
    EXPECT_GT(fermata->elementHeight(), 0);
    EXPECT_EQ(fermata->laneHeight(), fermata->elementHeight());
    EXPECT_EQ(fermata->elementWidth(), s);
    KVBandRenderer* feel = system->ownBandRenderers().bandRenderer(TripletFeelBand);
    EXPECT_GT(feel->laneHeight(), 0);
    EXPECT_EQ(feel->laneExtent(), feel->elementWidth());

    // Each system's renderer answers with the geometry of its own system.
    Shown large = guitar(2, 2 * s);
    // Makes sure the fixture took the requested space; the 16 * s below is 8 times this doubled
    // space.
    ASSERT_EQ(large.impl->spaceSize(), 2 * s);
    auto bigger = large.system(0, 1);
    KVBandRenderer* whammy = bigger->ownBandRenderers().bandRenderer(WholeWhammyBarBand);
    EXPECT_EQ(whammy->laneHeight(), 16 * s);
    // Asks the first system again after the larger one has answered. Geometry shared between
    // systems would now give 16 * s here too.
    whammy = system->ownBandRenderers().bandRenderer(WholeWhammyBarBand);
    EXPECT_EQ(whammy->laneHeight(), 8 * s);
}

// The renderer is asked again after each registration and must answer from the bands present at
// that moment, with no layout call in between.
TEST(BandRenderers, TextBandsMeasureTheirWidestAndTallestText)
{
    Shown shown = guitar(2);
    auto system = shown.system(0, 1);
    auto* timer = system->ownBandRenderers().bandRenderer(TimerBand);
    EXPECT_EQ(timer->laneExtent(), 0) << "no timer band in the system";

    const QString longText = QStringLiteral("1:23:45 long timer");
    // Without a role or a frame the word is simply the index of the interned text.
    const int shortWord = BandTextWord::make(system->internBandText("0:01"));
    const int longWord = BandTextWord::make(system->internBandText(longText));
    system->addBeatBandElement(0, 0, TimerBand, BandsAbove, rational(0), shortWord, false);
    system->addBeatBandElement(0, 1, TimerBand, BandsAbove, rational(1), longWord, false);
    // The font is measured in zoomed pixels, and dividing by the zoom brings the result back to
    // the units of laneExtent(). The cast drops the fraction: 95 pixels at zoom 2 give 47.
    const QFontMetrics metrics(shown.impl->font(Timer, 1.0f));
    const int width = int(float(metrics.boundingRect(longText).width()) / shown.impl->zoom());
    // The extent is that of the widest text, not the sum; the short one in bar 0 adds nothing.
    EXPECT_EQ(timer->laneExtent(), width);
    EXPECT_EQ(timer->elementWidth(), width);

    // A frame adds 9 pixels.
    system->addBeatBandElement(0, 1, TimerBand, BandsBelow, rational(2),
                               BandTextWord::make(BandTextWord::textIndex(longWord), -1, true),
                               false);
    // The framed copy stands in the group below the staff, so the measurement has to cover both
    // groups to find it.
    EXPECT_EQ(timer->laneExtent(), width + 9);
    const int height = int(float(metrics.boundingRect(longText).height()) / shown.impl->zoom());
    EXPECT_EQ(timer->laneHeight(), height + 9);
}

TEST(BandRenderers, DirectionsStackTheirMarks)
{
    ScoreBuilder builder;
    builder.bars(3).track("e-gtr6", "Lead");
    // Bar 1 gets three marks, bar 2 one and bar 0 none. The highest stack (3) thus differs from
    // the total (4) and from the number of bars with marks (2).
    builder.direction(1, kv::Direction::Coda)
        .direction(1, kv::Direction::Segno)
        .direction(1, kv::Direction::DoubleCoda)
        .direction(2, kv::Direction::DaCapo);
    Shown shown(builder.build());
    auto system = shown.system(0, 2);
    auto* directions = dynamic_cast<KVDirectionBandRenderer*>(
        system->ownBandRenderers().bandRenderer(DirectionBand));
    EXPECT_EQ(directions->stackSize(), 3);
    EXPECT_EQ(directions->laneHeight(), 12 * shown.impl->spaceSize());
    EXPECT_EQ(directions->elementHeight(), directions->laneHeight());
    // A system of bar 0 alone has no marks, yet its lane still reports three staff spaces rather
    // than 0.
    auto first = shown.system(0, 0);
    directions = dynamic_cast<KVDirectionBandRenderer*>(
        first->ownBandRenderers().bandRenderer(DirectionBand));
    EXPECT_EQ(directions->laneHeight(), 3 * shown.impl->spaceSize());
}

// A mark counts as a change when its value, unit or text differs from the tempo before it. With
// 120 at bar 0, a 90 at bar 6 gives a band, while a 90 at bar 8 does not, as its mark stands in a
// later system. If the tempo of bar 0 is linear, the change to bar 8 runs through bars 4 to 7 and
// the band is back. Hiding the mark takes it away in both situations.
TEST(BandRenderers, TempoBandOnlyWhereTheTempoChanges)
{
    struct Tempo
    {
        int bar;
        double value;
        int unit = kv::Automation::QuarterUnit;
        std::string text = {};
        // A linear tempo moves gradually towards the next automation, so it can matter to a system
        // that holds neither of the two marks.
        bool linear = false;
        bool visible = true;
    };
    struct Case
    {
        const char* name;
        std::vector<Tempo> tempos;
        bool band;
    };
    constexpr int quarter = kv::Automation::QuarterUnit;
    // The system shows bars 4 to 7 of 12. A change around it that draws nothing inside it (the
    // marks stand in other systems) takes no room.
    const std::vector<Case> cases = {
        {"one tempo", {{0, 120}}, false},
        {"the same tempo again", {{0, 120}, {5, 120}, {9, 120}}, false},
        {"a change inside", {{0, 120}, {6, 90}}, true},
        {"a change at the first bar after", {{0, 120}, {8, 90}}, false},
        {"a gradual change into the first bar after", {{0, 120, quarter, {}, true}, {8, 90}}, true},
        {"a hidden gradual change", {{0, 120, quarter, {}, true, false}, {8, 90}}, false},
        {"a hidden change inside", {{0, 120}, {6, 90, quarter, {}, false, false}}, false},
        {"a change only beyond the first one after", {{0, 120}, {8, 120}, {10, 90}}, false},
        {"a change before the one in effect", {{0, 90}, {2, 120}, {6, 120}}, false},
        {"the tempo in effect differs from a later one", {{0, 90}, {3, 120}, {9, 90}}, false},
        {"a unit change", {{0, 120}, {5, 120, kv::Automation::HalfUnit}}, true},
        {"a text change", {{0, 120}, {5, 120, quarter, "Allegro"}}, true},
        {"first automation after the system", {{9, 120}, {10, 90}}, false},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(12).track("e-gtr6", "Lead");
        for (const Tempo& t : c.tempos) {
            // The remaining properties are set through the returned pointer, and all of it has to
            // happen before build() below hands the score to the fixture.
            kv::Automation* a = builder.score().masterTrack()->automations().setAutomation(
                kv::Automation::Tempo, t.bar, 0.0, t.value);
            ASSERT_NE(a, nullptr);
            a->setUnit(t.unit);
            a->setText(t.text);
            a->setLinear(t.linear);
            a->setVisible(t.visible);
        }
        Shown shown(builder.build());
        auto system = shown.system(4, 7);
        system->collectTempoAutomations();
        const BandKindMap& above = system->bandEntries(0, BandsAbove);
        // Looked up with find() because a missing band is the expected result in many of the
        // cases.
        auto it = above.find(TempoAutomationBand);
        EXPECT_EQ(it != above.end(), c.band) << c.name;
        if (it != above.end()) {
            EXPECT_TRUE(it->second.barLevel) << c.name;
            // offsets is keyed by bar. The band is registered for all four bars, 4 to 7, even when
            // the tempo changes in just one of them.
            EXPECT_EQ(it->second.offsets.size(), 4u) << c.name;
            EXPECT_EQ(it->second.offsets.begin()->first, 4) << c.name;
        }
    }
}

TEST(BandRenderers, DrawingVisitsRenderersInProtocolOrder)
{
    Shown shown = guitar(2);
    auto system = shown.system(0, 1);
    std::vector<std::string> log;
    LoggingRenderer hairpin("hairpin", log, system.get());
    LoggingRenderer fermata("fermata", log, system.get());
    hairpin.expectedSystem = system.get();
    // The map is sorted by kind, which puts the fermata before the hairpin in each round of calls.
    // The null entry for 57 checks that the drawing skips kinds without a renderer.
    const std::map<int, KVBandRenderer*> renderers = {
        {FermataBand, &fermata}, {57, nullptr}, {CrescendoBand, &hairpin}};
    // The two elements differ in group, bar and data word, so a mix-up of any of these changes the
    // log.
    system->addBarBandElement(0, 1, FermataBand, BandsBelow, 1);
    system->addBeatBandElement(0, 0, CrescendoBand, BandsAbove, rational(1), 2, false);
    // Must come after the registrations and before drawing, since it sets the y and height that
    // the drawing passes on.
    system->layoutBands(0);
    const BandRecord& crescendo = system->bandEntries(0, BandsAbove).at(CrescendoBand);
    // Layout makes a row one pixel higher than its tallest lane, so a height above 1 means the
    // lane had a real height.
    ASSERT_GT(crescendo.height, 1);

    KVBandDrawing drawing(system.get(), nullptr, 0, renderers);
    // The tops of the lanes above and below the staff. A band's y counts from the top of its own
    // group, so the hairpin is drawn at 100 + y and the fermata at 300 + y.
    const KVBandDrawing::Lanes lanes{100, 300};
    drawing.beginStaff();
    drawing.beginBar();
    // Nothing is registered for bar 0 as a whole, so this call must leave no line in the log.
    drawing.drawBarElements(0, 50, 200, lanes);
    // Beat 0 holds no element, but each renderer still gets nextElement. On beat 1 both renderers
    // are advanced before the hairpin is drawn.
    drawing.drawBeatElements(0, rational(0), 60, 12, -3, lanes);
    drawing.drawBeatElements(0, rational(1), 110, 14, -4, lanes);
    drawing.beginBar();
    drawing.drawBarElements(1, 250, 200, lanes);
    drawing.endStaff();

    const int fermataY = 300 + system->bandEntries(0, BandsBelow).at(FermataBand).y;
    const int fermataH = system->bandEntries(0, BandsBelow).at(FermataBand).height;
    // Holds every call, so an extra or missing one fails just like a wrong order. Bar 1 has no
    // "next" lines because only drawBeatElements advances the renderers.
    const std::vector<std::string> expected = {
        "fermata begin",
        "hairpin begin",
        "fermata bar",
        "hairpin bar",
        "fermata next",
        "hairpin next",
        "fermata next",
        "hairpin next",
        QStringLiteral("hairpin beatElement 110,%1 14x%2 left -4 bar 0 at 1 data 2")
            .arg(100 + crescendo.y)
            .arg(crescendo.height)
            .toStdString(),
        "fermata bar",
        "hairpin bar",
        QStringLiteral("fermata barElement 250,%1 200x%2 bar 1 staff 0 data 1")
            .arg(fermataY)
            .arg(fermataH)
            .toStdString(),
        "fermata end",
        "hairpin end",
    };
    EXPECT_EQ(log, expected);
}
