/*
 * Checks how a chord name is split into characters and music glyphs, how the resulting runs are
 * measured, and what is painted for them. A fake glyph source answers with round-numbered boxes
 * and anchors, so the expected positions can be worked out by hand, and it logs the vector glyphs
 * it is asked to draw. Text goes to a recording paint device instead, so a drawn name has to be
 * read from two logs. The first tests compare tables of names in the three styles; the later ones
 * compare layout, rectangle and drawing with each other.
 */
#include "renderer/kvchordnametypesetter.h"

#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvglyphsource.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/recordingpaintdevice.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every glyph has a 10 x 20 box and its left anchor at (2, 4), scaled; drawn glyphs are logged.
struct FakeGlyphs : KVGlyphSource
{
    // The getters return references, so their results need storage that outlives the call. The
    // next glyphBox call overwrites the same rectangle, whatever glyph it is for.
    QRectF box;
    QPointF anchor;
    QPointF none;
    // One entry for each vector glyph, in drawing order. A test that draws twice clears it in
    // between.
    std::vector<std::string> drawn;

    const QRectF& glyphBox(float scale, unsigned) override
    {
        // At scale 0.8 the box is 8 x 16 and the anchor below is (1.6, 3.2), the numbers the
        // placement tests expect for the triangle.
        box = QRectF(0, 0, 10 * scale, 20 * scale);
        return box;
    }
    const QPointF& glyphLeftAnchor(float scale, unsigned) override
    {
        anchor = QPointF(2 * scale, 4 * scale);
        return anchor;
    }
    // The expected positions use the left anchor alone, so the other three can stay at the origin.
    const QPointF& glyphRightAnchor(float, unsigned) override { return none; }
    const QPointF& glyphTopLeftAnchor(float, unsigned) override { return none; }
    const QPointF& glyphTopRightAnchor(float, unsigned) override { return none; }
    // There is no pixmap to hand out, so the tests look for glyphs in the drawn log and not among
    // the device's calls.
    const QPixmap* glyphPixmap(float, int, bool) override { return nullptr; }
    // The painter of the test draws at zoom 1 and the boxes start at the ink's corner, so the
    // device point is the scene point given to the painter.
    void drawVectorGlyph(QPainter*, float scale, int id, bool, const QPointF& device) override
    {
        // RectangleCoversTheDrawnRuns cuts the x value out of this text, between the last
        // parenthesis and the comma, so the format must change together with it. The default
        // number format rounds, which is why a float scale of 1.6 reads "1.6".
        drawn.push_back(QStringLiteral("%1 size %2 at (%3,%4)")
                            .arg(id)
                            .arg(double(scale))
                            .arg(device.x())
                            .arg(device.y())
                            .toStdString());
    }
};

// A size in pixels keeps the metrics independent of the device's resolution. The drawing tests ask
// for 22 to see glyphs grow with the font while their layout scale stays.
QFont chordFont(int pixels = 11)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    return font;
}

// "C|7|[triangle]": characters as themselves, glyphs by name.
std::string describe(const QList<ChordNameRun>& runs)
{
    // Runs are separated by a bar, so a blank run shows as "| |" and an empty list gives an empty
    // string. A glyph not named in the switch becomes "[?]", which matches no expected row and
    // fails the comparison.
    std::string out;
    for (const ChordNameRun& run : runs) {
        if (!out.empty())
            out += '|';
        if (run.isText) {
            out += QString(run.character).toStdString();
            continue;
        }
        switch (run.glyph) {
        case Glyph::sharp:
            out += "[sharp]";
            break;
        case Glyph::flat:
            out += "[flat]";
            break;
        case Glyph::degree:
            out += "[degree]";
            break;
        case Glyph::oSlash:
            out += "[oSlash]";
            break;
        case Glyph::triangle:
            out += "[triangle]";
            break;
        default:
            out += "[?]";
        }
    }
    return out;
}

} // namespace

// The same name can differ completely by style: "C5+" gives a sharp and 5 in parentheses in Words,
// " aug" in Symbols and "5+" in Compact. "C7M" turns into a triangle in Symbols, but the
// spelled-out "Cmaj7" keeps its letters in the three styles.
TEST(ChordNames, RunsInEachStyle)
{
    using S = KVChordNameTypesetter::Style;
    struct Case
    {
        const char* name;
        int style;
        // Replaces the minor "m" by an en dash: "Cm7" becomes "C", dash, "7". The m of "maj" stays
        // a letter.
        bool jazz;
        const char* runs;
    };
    const std::vector<Case> cases = {
        {"", S::Symbols, false, ""},
        {"C7M", S::Compact, false, "C|7|M"},
        {"C7M", S::Symbols, false, "C|[triangle]"},
        {"C7M", S::Words, false, "C|m|a|j|7"},
        {"Cm7M", S::Words, false, "C|m| |(|m|a|j|7|)"},
        {"Cm7M", S::Symbols, false, "C|m|[triangle]"},
        {"Cm6/5-", S::Symbols, false, "C|[degree]|7"},
        {"Cm6/5-", S::Compact, false, "C|7|d|i|m"},
        {"Cm6/5-/G", S::Symbols, false, "C|[degree]|7|/|G"},
        {"Cm7/5-", S::Symbols, false, "C|[oSlash]"},
        {"Cm7/5-", S::Compact, false, "C|7|d|i|m"},
        {"Cdim7", S::Symbols, false, "C|[degree]|7"},
        {"Cdim7", S::Words, false, "C|d|i|m|7"},
        {"C7dim", S::Compact, false, "C|7|d|i|m"},
        {"Cdim", S::Symbols, false, "C|[degree]"},
        {"C5+", S::Words, false, "C|(|[sharp]|5|)"},
        {"C5+", S::Symbols, false, "C| |a|u|g"},
        {"C5+", S::Compact, false, "C|5|+"},
        {"F#5+", S::Words, false, "F|[sharp]|[sharp]|5"},
        {"C7/9-", S::Words, false, "C|7|/|[flat]|9"},
        {"C7b9", S::Words, false, "C|7|[flat]|9"},
        {"Bb", S::Compact, false, "B|[flat]"},
        {"Cmaj7", S::Compact, false, "C|m|a|j|7"},
        {"Cmaj7", S::Symbols, false, "C|m|a|j|7"},
        {"Cmaj7", S::Words, false, "C|m|a|j|7"},
        {"Cm7", S::Words, true, "C|\u2013|7"},
        {"Cm7M", S::Words, true, "C|\u2013| |(|m|a|j|7|)"},
        {"Cm7", S::Words, false, "C|m|7"},
        {"Csus4add9", S::Symbols, false, "C|s|u|s|4|a|d|d|9"},
        {"Csus4add9", S::Words, false, "C|s|u|s|4|a|d|d|9"},
        {"'N.C.", S::Symbols, false, "'|N|.|C|."},
        // Every sharp and flat is the music font's, written or Unicode, after words and blanks.
        {"Cmaj7(add#11)", S::Words, false, "C|m|a|j|7|(|a|d|d|[sharp]|1|1|)"},
        {"B7(#5 add#9)", S::Words, false, "B|7|(|[sharp]|5| |a|d|d|[sharp]|9|)"},
        {"D\u266fmaj7", S::Compact, false, "D|[sharp]|m|a|j|7"},
        {"E\u266d7", S::Words, false, "E|[flat]|7"},
        // A letter inside a word stays a letter.
        {"Csub", S::Compact, false, "C|s|u|b"},
    };
    FakeGlyphs glyphs;
    for (const Case& c : cases) {
        // Style and jazz are constructor arguments, so a typesetter is made for each row. The
        // names are decoded as UTF-8 because some hold Unicode sharps and flats, which must arrive
        // as one character.
        KVChordNameTypesetter typesetter(glyphs, 1.0f, c.style, c.jazz);
        EXPECT_EQ(describe(typesetter.layout(chordFont(), QString::fromUtf8(c.name))), c.runs)
            << c.name << " in style " << c.style;
    }
}

// Covers the rewriting step alone, on strings. A sign behind its number moves in front, and a
// number that opens the rest gets parentheses: "5+" becomes "(+5)", while "7/9-" becomes "7/-9"
// without them. A sign already in front, as in "b9", is left alone.
TEST(ChordNames, WordStyleMovesSignsInFrontOfNumbers)
{
    struct Case
    {
        // What follows the root letter, so "F#5+" corresponds to "#5+" here.
        const char* rest;
        bool jazz;
        // Suppresses the parentheses: "#5+" becomes "#+5", where "5+" without the flag becomes
        // "(+5)".
        bool accidentalAfterRoot;
        const char* rewritten;
    };
    const std::vector<Case> cases = {
        {"7/9-", false, false, "7/-9"},
        {"5+", false, false, "(+5)"},
        {"b9", false, false, "b9"},
        {"7b9", false, false, "7b9"},
        {"#5+", false, true, "#+5"},
        {"+5", false, true, "+5"},
        {"m7", true, false, "\u20137"},
        {"maj7", true, false, "maj7"},
        {"11#", false, false, "(#11)"},
        {"7sus4", false, false, "7sus4"},
        {"9\u266d", false, false, "(\u266d9)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KVChordNameTypesetter::rewriteForWords(QString::fromUtf8(c.rest), c.jazz,
                                                         c.accidentalAfterRoot)
                      .toStdString(),
                  c.rewritten)
            << c.rest;
    }
}

TEST(ChordNames, GlyphRunsAreRaisedAndPlacedAfterTheRoot)
{
    FakeGlyphs glyphs;
    KVChordNameTypesetter typesetter(glyphs, 1.0f, KVChordNameTypesetter::Symbols, false);
    const QFont font = chordFont();
    const QList<ChordNameRun> runs = typesetter.layout(font, QStringLiteral("C7M"));
    ASSERT_EQ(runs.size(), 2);
    const QRectF root = QFontMetricsF(font).boundingRect(QLatin1Char('C'));
    // The first run is measured from its own baseline origin and carries no offset, so the root's
    // box is exactly what the font metrics report.
    EXPECT_EQ(runs[0].box, root);
    EXPECT_EQ(runs[0].offset, QPointF());
    // The triangle at scale 0.8: its 8 x 16 box moved by minus its anchor, raised by its height.
    EXPECT_FLOAT_EQ(runs[1].scale, 0.8f);
    EXPECT_NEAR(runs[1].box.x(), -1.6, 1e-5);
    EXPECT_NEAR(runs[1].box.y(), -3.2, 1e-5);
    EXPECT_NEAR(runs[1].box.width(), 8, 1e-5);
    EXPECT_NEAR(runs[1].box.height(), 16, 1e-5);
    EXPECT_NEAR(runs[1].offset.x(), 4, 1e-5);
    EXPECT_NEAR(runs[1].offset.y(), -16, 1e-5);

    const QRectF rect = typesetter.rect(font, QStringLiteral("C7M"));
    // The glyph starts one unit after the root's right edge, then moves by its box's -1.6 and its
    // offset of 4, which is 2.4 further right.
    const double glyphLeft = root.x() + root.width() + 1 - 1.6 + 4;
    EXPECT_NEAR(rect.left(), root.left(), 1e-5);
    // The raised glyph reaches from -3.2 - 16 = -19.2 down to -3.2, entirely above the baseline,
    // so the root may still decide the top or the bottom of the united rectangle.
    EXPECT_NEAR(rect.top(), std::min(root.top(), -19.2), 1e-5);
    EXPECT_NEAR(rect.right(), glyphLeft + 8, 1e-5);
    EXPECT_NEAR(rect.bottom(), std::max(root.bottom(), -3.2), 1e-5);
    EXPECT_EQ(typesetter.rect(font, QString()), QRectF(0, 0, 0, 0));
}

TEST(ChordNames, DrawingScalesGlyphsWithTheFontAndKeepsLiteralNames)
{
    FakeGlyphs glyphs;
    KVChordNameTypesetter typesetter(glyphs, 1.0f, KVChordNameTypesetter::Symbols, false);
    RecordingPaintDevice device;
    QPainter qpainter(&device);
    KVPainter painter(&qpainter, 1.0f, 96, false, false);
    const QFont font = chordFont(22);

    typesetter.draw(&painter, font, QPointF(100, 50), QStringLiteral("C7M"));
    const QRectF root = QFontMetricsF(font).boundingRect(QLatin1Char('C'));
    // 22 pixels at zoom 1 draw glyphs at twice their layout size; the rectangle keeps it.
    const double penX = 100 + root.x() + root.width() + 1;
    ASSERT_EQ(glyphs.drawn.size(), 1u);
    // The layout scale 0.8 doubles to 1.6, and so do the box corner and offset: 2 x 2.4 = 4.8 to
    // the right and 2 x -19.2 = -38.4, which puts y at 11.6. The one-unit gap after the root is
    // not doubled.
    EXPECT_EQ(glyphs.drawn[0], QStringLiteral("%1 size 1.6 at (%2,%3)")
                                   .arg(Glyph::triangle)
                                   .arg(penX + 2 * (-1.6 + 4))
                                   .arg(50 + 2 * (-3.2 - 16))
                                   .toStdString());
    QStringList texts;
    for (const RecordedCall& call : device.calls()) {
        if (call.kind == RecordedCall::Text)
            texts << call.toString();
    }
    EXPECT_EQ(texts, QStringList{QStringLiteral("text \"C\" at (100,50)")});

    // Both logs are emptied, or the counts below would include the first name.
    device.clear();
    glyphs.drawn.clear();
    // A name enclosed in apostrophes is drawn as one piece of text without them, not run by run.
    typesetter.draw(&painter, font, QPointF(10, 20), QStringLiteral("'N.C.'"));
    EXPECT_TRUE(glyphs.drawn.empty());
    ASSERT_EQ(device.calls().size(), 1u);
    EXPECT_EQ(device.calls()[0].toString(), QStringLiteral("text \"N.C.\" at (10,20)"));

    device.clear();
    typesetter.draw(&painter, font, QPointF(10, 20), QString());
    EXPECT_TRUE(device.calls().empty());
}

TEST(ChordNames, RectangleCoversTheDrawnRuns)
{
    FakeGlyphs glyphs;
    KVChordNameTypesetter typesetter(glyphs, 1.0f, KVChordNameTypesetter::Words, false);
    RecordingPaintDevice device;
    QPainter qpainter(&device);
    KVPainter painter(&qpainter, 1.0f, 96, false, false);
    // At 22 pixels the glyphs are drawn at twice their layout size; the last run is a glyph.
    const QFont font = chordFont(22);
    // The name breaks off after the sharp on purpose: with a glyph as the last run, the
    // rectangle's right edge must be that glyph's right edge.
    const QString name = QStringLiteral("B7(9 add#");
    typesetter.draw(&painter, font, QPointF(0, 0), name);
    // Taking the last entry of an empty log would be undefined, so the test has to stop here if
    // nothing was drawn.
    ASSERT_FALSE(glyphs.drawn.empty());
    const QString last = QString::fromStdString(glyphs.drawn.back());
    const double glyphX =
        last.section(QLatin1Char('('), -1).section(QLatin1Char(','), 0, 0).toDouble();
    // The sharp's box is 7 x 14 layout units at scale 0.7, 14 wide when drawn.
    const QRectF rect = typesetter.rect(font, name);
    // The tolerance is wider than elsewhere because glyphX was read back from rounded text.
    EXPECT_NEAR(rect.right(), glyphX + 14, 1e-4);
    EXPECT_NEAR(rect.left(), QFontMetricsF(font).boundingRect(QLatin1Char('B')).left(), 1e-5);
    // A literal name measures the text drawn, without its apostrophes.
    EXPECT_EQ(typesetter.rect(font, QStringLiteral("'N.C.'")),
              QFontMetricsF(font).boundingRect(QStringLiteral("N.C.")));
}
