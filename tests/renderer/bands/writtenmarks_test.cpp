// Marks a MusicXML file writes in the bands, drawn where it writes them: every dynamic, also one
// that repeats the level in force or stands over a rest or a gap in the voice.
#include "filesystem/memorystream.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/chorddiagram.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/drawnsystem.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "support/musicxmlfixture.h"
#include "support/scorebuilder.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A one-part score of the given 4/4 measures in the treble clef, one division to the quarter.
std::unique_ptr<kv::Score> musicXml(const std::vector<std::string>& measures)
{
    return testsupport::onePartMusicXml(measures, "<clef><sign>G</sign><line>2</line></clef>", 1);
}

std::string quarter(const char* step = "C")
{
    return std::string("<note><pitch><step>") + step +
           "</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type></note>";
}

std::string quarters(int count)
{
    std::string notes;
    for (int i = 0; i < count; ++i)
        notes += quarter(i % 2 ? "E" : "C");
    return notes;
}

std::string dynamic(const char* level)
{
    return std::string("<direction><direction-type><dynamics><") + level +
           "/></dynamics></direction-type></direction>";
}

// (bar, offset in quarters, data word) of every dynamics element of the first staff.
std::vector<std::tuple<int, double, int>> dynamicsOf(const KVScoreSystem& system)
{
    std::vector<std::tuple<int, double, int>> found;
    for (const int group : {int(BandsAbove), int(BandsBelow)}) {
        const auto& bands = system.bandEntries(0, group);
        const auto band = bands.find(DynamicsBand);
        if (band == bands.end())
            continue;
        for (const auto& [bar, offsets] : band->second.offsets) {
            for (const utils::rational& offset : offsets)
                found.emplace_back(bar, offset.toDouble(), band->second.dataAt(bar, offset));
        }
    }
    return found;
}

TEST(WrittenMarks, EveryWrittenDynamicIsDrawnWhereItIsWritten)
{
    const std::string wholeRest = "<note><rest/><duration>4</duration><type>whole</type></note>";
    const std::string wholeNote = "<note><pitch><step>C</step><octave>5</octave></pitch>"
                                  "<duration>4</duration><type>whole</type></note>";
    DrawnSystem drawn(
        musicXml({
            dynamic("p") + quarters(4),
            // The level already in force, written again.
            dynamic("p") + quarters(4),
            // Over a rest that notes follow.
            dynamic("f") + "<note><rest/><duration>1</duration><type>quarter</type></note>" +
                quarters(3),
            // Over time the voice leaves unwritten (nothing is drawn there): at the next note.
            dynamic("mf") + "<forward><duration>1</duration></forward>" + quarters(3),
            // After the bar's last note: it stands at the start of the next bar.
            wholeNote + dynamic("pp"),
            quarters(4),
            // Over a bar of rest.
            dynamic("ff") + wholeRest,
        }),
        {1});
    drawn.draw();
    const std::vector<std::tuple<int, double, int>> expected = {
        {0, 0.0, Glyph::p},  {1, 0.0, Glyph::p},  {2, 0.0, Glyph::f},
        {3, 1.0, Glyph::mf}, {5, 0.0, Glyph::pp}, {6, 0.0, Glyph::ff}};
    EXPECT_EQ(dynamicsOf(*drawn.system), expected);
    // Each is drawn too, once.
    for (const auto& [glyph, count] :
         {std::pair{Glyph::p, 2}, {Glyph::f, 1}, {Glyph::mf, 1}, {Glyph::pp, 1}, {Glyph::ff, 1}})
        EXPECT_EQ(drawn.glyphs(glyph).size(), size_t(count)) << "glyph " << glyph;
}

} // namespace

TEST(WrittenMarks, ChordNamesStandOverATrackShownInTablatureOnly)
{
    // Chord names the track knows without a diagram (as a file's chord symbols come), on a
    // guitar shown in tablature only, in notation only, and in both.
    const struct
    {
        const char* name;
        int types;
        int namedStaff; // the staff entry that carries the names
    } cases[] = {
        {"tablature only", 2, 0}, {"notation only", 1, 0}, {"notation and tablature", 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScoreBuilder builder;
        builder.bars(2)
            .track("e-gtr6", "Gtr")
            .at(0)
            .beats("4@1:0 4@2:2 4@3:2 4@4:0")
            .at(1)
            .beats("1@1:0");
        auto score = builder.build();
        kv::Track* track = score->modelPrivate()->track(0);
        ASSERT_TRUE(track->addChord("Am7"));
        ASSERT_TRUE(track->addChord("E"));
        track->bar(0)->voice(0)->beat(0)->setChord("Am7");
        track->bar(1)->voice(0)->beat(0)->setChord("E");
        DrawnSystem drawn(std::move(score), {c.types});
        drawn.draw();
        const int staves = c.types == 3 ? 2 : 1;
        for (int s = 0; s < staves; ++s) {
            const auto& bands = drawn.system->bandEntries(s, BandsAbove);
            const auto band = bands.find(ChordNameBand);
            std::vector<std::pair<int, double>> names;
            if (band != bands.end()) {
                for (const auto& [bar, offsets] : band->second.offsets) {
                    for (const utils::rational& offset : offsets)
                        names.emplace_back(bar, offset.toDouble());
                }
            }
            EXPECT_EQ(names,
                      (s == c.namedStaff ? std::vector<std::pair<int, double>>{{0, 0.0}, {1, 0.0}}
                                         : std::vector<std::pair<int, double>>{}))
                << "staff " << s;
        }
        // Drawn over the top line of the staff that carries them, in their bars.
        for (int bar : {0, 1}) {
            int inBar = 0;
            for (const RecordedCall& call : drawn.calls(RecordedCall::Text)) {
                const QPointF at = call.points.value(0);
                if (at.x() >= drawn.barLeft(bar, c.namedStaff) &&
                    at.x() < drawn.barRight(bar, c.namedStaff) &&
                    at.y() < drawn.lineTop(bar, c.namedStaff) && !call.text.trimmed().isEmpty() &&
                    !call.text.at(0).isDigit())
                    ++inBar;
            }
            EXPECT_GT(inBar, 0) << "no name drawn over bar " << bar;
        }
    }
}

// A name that takes more room than a quarter, with a flat and a sharp raised over its letters.
std::string longChordName()
{
    const auto degree = [](int value, int alter) {
        return "<degree><degree-value>" + std::to_string(value) + "</degree-value><degree-alter>" +
               std::to_string(alter) + "</degree-alter><degree-type>add</degree-type></degree>";
    };
    return "<harmony><root><root-step>C</root-step></root><kind>dominant</kind>" + degree(9, -1) +
           degree(11, 1) + "</harmony>";
}

TEST(WrittenMarks, BarNumbersAndLongChordNamesKeepClear)
{
    const std::string name = longChordName();
    const std::string shortName =
        "<harmony><root><root-step>G</root-step></root><kind>minor</kind></harmony>";
    // A long name on the first beat after the signatures, on the first beat of later bars, and
    // on the second beat, whose name reaches back over the bar's start.
    DrawnSystem drawn(musicXml({name + quarters(4), shortName + quarters(4), name + quarters(4),
                                quarter() + name + quarters(3)}),
                      {1});
    drawn.draw();
    const int lineTop = drawn.lineTop(0);
    // The ink over the staff: the bar numbers apart, the rest grouped into names.
    std::vector<QRectF> numbers;
    std::vector<QRectF> ink;
    for (const RecordedCall& call : drawn.device.calls()) {
        QRectF box;
        if (call.kind == RecordedCall::Text && !call.text.trimmed().isEmpty())
            box = QFontMetricsF(call.font).tightBoundingRect(call.text).translated(
                call.points.value(0));
        else if (call.kind == RecordedCall::Pixmap && call.glyph < 0)
            box = call.rect; // the sharps and flats of a name
        if (box.isEmpty() || box.bottom() >= lineTop)
            continue;
        // The numbers are grey on screen.
        if (call.kind == RecordedCall::Text && call.pen.color() == QColor(Qt::darkGray))
            numbers.push_back(box);
        else
            ink.push_back(box);
    }
    std::sort(ink.begin(), ink.end(),
              [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    // A name's words stand less than a space apart.
    std::vector<QRectF> names;
    for (const QRectF& box : ink) {
        if (!names.empty() && box.left() < names.back().right() + drawn.space())
            names.back() = names.back().united(box);
        else
            names.push_back(box);
    }
    ASSERT_EQ(numbers.size(), 4u);
    ASSERT_EQ(names.size(), 4u);
    for (size_t n = 0; n < names.size(); ++n) {
        const int bar = int(n);
        SCOPED_TRACE("bar " + std::to_string(bar));
        // After its bar line, and after the clef, key and time signature that open the bar.
        const int start = drawn.barLeft(bar) + drawn.system->barLayout(bar).signatureSpacing;
        EXPECT_GE(names[n].left(), start);
        EXPECT_LT(names[n].right(), drawn.barRight(bar));
        for (const QRectF& number : numbers)
            EXPECT_FALSE(number.intersects(names[n]))
                << "number at " << number.left() << "," << number.top() << " name from "
                << names[n].left() << "," << names[n].top();
    }
}

TEST(WrittenMarks, TimeSignaturesOfASystemStandAtOneX)
{
    // Transposing parts whose written keys of one concert key differ (none, two sharps, three
    // sharps, three flats): the time signature stands after the widest key on every staff.
    kv::registerScoreImporters();
    const int transpositions[] = {0, -2, -9, -3};
    const int fifths[] = {0, 2, 3, -3};
    std::string list;
    std::string parts;
    for (int p = 0; p < 4; ++p) {
        const std::string id = "P" + std::to_string(p + 1);
        list += "<score-part id=\"" + id + "\"><part-name>" + id + "</part-name></score-part>";
        parts +=
            "<part id=\"" + id + "\"><measure number=\"1\"><attributes><divisions>1" +
            "</divisions><key><fifths>" + std::to_string(fifths[p]) +
            "</fifths></key><time><beats>3</beats><beat-type>4" +
            "</beat-type></time><clef><sign>G</sign><line>2</line></clef>" +
            (transpositions[p] != 0 ? "<transpose><chromatic>" + std::to_string(transpositions[p]) +
                                          "</chromatic></transpose>"
                                    : std::string()) +
            "</attributes>" + quarters(3) + "</measure></part>";
    }
    const std::string text = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>" +
                             list + "</part-list>" + parts + "</score-partwise>";
    auto score = std::make_unique<kv::Score>();
    filesystem::MemoryStream stream(QByteArray::fromStdString(text), false);
    score->load(stream);
    DrawnSystem drawn(std::move(score), {1, 1, 1, 1});
    drawn.draw();
    for (const int digit : {Glyph::digit_0 + 3, Glyph::digit_0 + 4}) {
        const std::vector<QPointF> at = drawn.glyphs(digit);
        ASSERT_EQ(at.size(), 4u) << "digit glyph " << digit;
        for (const QPointF& p : at)
            EXPECT_EQ(p.x(), at.front().x()) << "digit glyph " << digit << " at y " << p.y();
    }
}

namespace {

std::string words(const char* text)
{
    return std::string("<direction placement=\"above\"><direction-type><words>") + text +
           "</words></direction-type></direction>";
}

std::string dynamicAbove(const char* level)
{
    return std::string("<direction placement=\"above\"><direction-type><dynamics><") + level +
           "/></dynamics></direction-type></direction>";
}

// A fermata written on a bar rest stands centred over the rest as the rest is drawn.
TEST(WrittenMarks, AFermataOnABarRestStandsOverTheRest)
{
    const std::string fermata = "<notations><fermata type=\"upright\"/></notations>";
    DrawnSystem drawn(
        musicXml({quarters(4),
                  "<note><rest measure=\"yes\"/><duration>4</duration>" + fermata + "</note>",
                  quarters(4)}),
        {1});
    drawn.draw();
    // The ink of every glyph of an id drawn in a bar.
    const auto inks = [&drawn](int id, int bar) {
        std::vector<QRectF> found;
        for (const RecordedCall& call : drawn.calls(RecordedCall::Pixmap)) {
            const QRectF ink = drawn.glyphInk(call);
            if (call.glyph == id && ink.center().x() >= drawn.barLeft(bar) &&
                ink.center().x() < drawn.barRight(bar))
                found.push_back(ink);
        }
        return found;
    };
    EXPECT_EQ(drawn.glyphs(Glyph::FermataMedium).size(), 1u);
    const std::vector<QRectF> barRest = inks(Glyph::wholeRest, 1);
    const std::vector<QRectF> overBarRest = inks(Glyph::FermataMedium, 1);
    ASSERT_EQ(barRest.size(), 1u);
    ASSERT_EQ(overBarRest.size(), 1u);
    EXPECT_NEAR(overBarRest[0].center().x(), barRest[0].center().x(), 2.0);
    EXPECT_LT(overBarRest[0].bottom(), barRest[0].top());
    EXPECT_TRUE(inks(Glyph::FermataMedium, 2).empty());
}

} // namespace
