// Every page of the example scores and of a varied set of corpus files, in every display mode,
// recorded call by call and compared with the display lists kept in tests/renderer/golden/. A
// change to what any page draws shows up here with the first record that differs and both
// pages as images. Corpus cases are skipped when the corpus is absent.
//
// After a deliberate change of the drawn pages, rewrite the lists and look at their diff:
//   PLENORA_UPDATE_GOLDEN=1 ctest -R renderer.golden

#include "kv/core.h"
#include "kv/score.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvglyphcache.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "scorefile.h"
#include "scorepages.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHashSeed>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Paints score pages into a recording device, turns the recorded calls into text lines and
// compares these with a list kept per score. DisplayList writes the lines and replay() reads them
// back to draw a kept page, so the two must agree on the order of fields and their separators.
// Glyph pixmaps are named through the cache of the renderer that painted them, because their keys
// mean nothing in another run. A last test uses the same recording to count black and grey glyphs.
constexpr DisplayMode Modes[] = {PageDisplay, ParchmentDisplay, HorizontalScreenDisplay,
                                 VerticalScreenDisplay};

// The name serves three purposes: it names the kept list, the failure images and, with dashes
// replaced, the test itself. It therefore has to be unique.
struct GoldenCase
{
    const char* name;
    // Relative to the source tree for the examples, to the corpus folder otherwise.
    const char* file;
    // Chooses the root folder, and also what a missing file means: a corpus file is skipped, an
    // example file fails the test.
    bool corpus;
};

const GoldenCase Cases[] = {
    {"ember-road", "src/resources/examples/ember-road.kvx", false},
    {"study-in-a-minor", "src/resources/examples/study-in-a-minor.kvx", false},
    {"harbour-lights", "src/resources/examples/harbour-lights.kvx", false},
    {"backbeat-groove", "src/resources/examples/backbeat-groove.kvx", false},
    {"pitches", "musicxml-testsuite/01a-Pitches-Pitches.xml", true},
    {"tuplets", "musicxml-testsuite/23a-Tuplets.xml", true},
    {"grace-notes", "musicxml-testsuite/24a-GraceNotes.xml", true},
    {"directions", "musicxml-testsuite/31a-Directions.xml", true},
    {"many-parts", "musicxml-testsuite/41b-MultiParts-MoreThan10.xml", true},
    {"clef-dynamics", "musicxml-testsuite/43e-Multistaff-ClefDynamics.xml", true},
    {"repeat-endings", "musicxml-testsuite/45b-RepeatWithAlternatives.xml", true},
    {"lyrics", "musicxml-testsuite/61a-Lyrics.xml", true},
    {"tab-staves", "musicxml-testsuite/71e-TabStaves.xml", true},
    {"percussion", "musicxml-testsuite/73a-Percussion.xml", true},
};

QString num(double v)
{
    QString text = QString::number(std::round(v * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Contains no space, because replay() splits lines at spaces and expects a point to be one field.
QString pt(const QPointF& p)
{
    return num(p.x()) + QLatin1Char(',') + num(p.y());
}

// Takes up two fields, as in "10,20 30x40"; parseBox() is given both.
QString box(const QRectF& r)
{
    return pt(r.topLeft()) + QLatin1Char(' ') + num(r.width()) + QLatin1Char('x') + num(r.height());
}

// One page's calls as compact lines: pen, brush and font only where they change, geometry
// rounded to hundredths of a device pixel, glyph pixmaps by id and scale.
class DisplayList
{
public:
    explicit DisplayList(const QHash<qint64, QString>& glyphNames) : m_glyphNames(glyphNames) {}

    // Use a new object for each page. The remembered pen, brush and font start empty, so a page's
    // first call writes its full state and the page can be replayed without the ones before it.
    QStringList lines(const std::vector<RecordedCall>& calls)
    {
        QStringList out;
        for (const RecordedCall& c : calls) {
            const QString pen = QStringLiteral("pen %1 %2 %3")
                                    .arg(c.pen.color().name(QColor::HexArgb), num(c.pen.widthF()))
                                    .arg(int(c.pen.style()));
            // The assignment inside the output both remembers the new pen and writes it.
            if (pen != m_pen)
                out << (m_pen = pen);
            const QString brush = QStringLiteral("brush %1 %2")
                                      .arg(c.brush.color().name(QColor::HexArgb))
                                      .arg(int(c.brush.style()));
            if (brush != m_brush)
                out << (m_brush = brush);
            // line() may append a font line to the same list. It runs before its result is
            // appended, so the font comes ahead of the text that uses it.
            out << line(c, out);
        }
        return out;
    }

private:
    QString line(const RecordedCall& c, QStringList& out)
    {
        switch (c.kind) {
        case RecordedCall::Lines:
            return QStringLiteral("L ") + pt(c.points.value(0)) + QLatin1Char(' ') +
                   pt(c.points.value(1));
        case RecordedCall::Rects:
            return QStringLiteral("R ") + box(c.rect);
        case RecordedCall::Ellipse:
            return QStringLiteral("E ") + box(c.rect);
        case RecordedCall::Path: {
            // Indexed by Qt's element type: move, line, curve and curve data are 0 to 3. A short
            // stroke reads "P M10,20 L30,20".
            static const char types[] = "MLCD";
            QString text = QStringLiteral("P");
            for (int i = 0; i < c.path.elementCount(); ++i) {
                const QPainterPath::Element e = c.path.elementAt(i);
                text += QStringLiteral(" ") + QLatin1Char(types[e.type & 3]) + pt(e);
            }
            return text;
        }
        case RecordedCall::Polygon: {
            QString text = QStringLiteral("Y");
            for (const QPointF& p : c.points)
                text += QLatin1Char(' ') + pt(p);
            return text;
        }
        case RecordedCall::Pixmap: {
            const auto named = m_glyphNames.constFind(c.pixmapKey);
            // A known glyph is written by name and position. Any other pixmap is recorded by its
            // box alone, so a change of its contents does not show in the list.
            if (named != m_glyphNames.constEnd())
                return QStringLiteral("G ") + *named + QLatin1Char(' ') + pt(c.rect.topLeft());
            return QStringLiteral("I ") + box(c.rect);
        }
        case RecordedCall::Text: {
            // The parts are separated by bars because a family name may contain spaces.
            const QString font = QStringLiteral("font %1|%2|%3|%4|%5")
                                     .arg(c.font.family(), num(c.font.pointSizeF()))
                                     .arg(c.font.pixelSize())
                                     .arg(c.font.weight())
                                     .arg(c.font.italic() ? 1 : 0);
            if (font != m_font)
                out << (m_font = font);
            // The text comes last so that it may contain spaces itself.
            return QStringLiteral("T ") + pt(c.points.value(0)) + QLatin1Char(' ') + c.text;
        }
        }
        return {};
    }

    // A reference, so the names have to outlive this object.
    const QHash<qint64, QString>& m_glyphNames;
    QString m_pen;
    QString m_brush;
    QString m_font;
};

// The glyph pixmaps the renderer holds, by cache key: "id scale" with " grayed" for the faint
// copies.
QHash<qint64, QString> glyphNames(KVGlyphCache& glyphs)
{
    // Call this after painting, when the glyphs the page needed are loaded. Each loaded pair of
    // scale and id is looked up in plain and in grayed form, giving names such as "33 1" and "33 1
    // grayed"; a form without a pixmap is left out.
    QHash<qint64, QString> names;
    for (const auto& [scale, id] : glyphs.loadedGlyphs()) {
        for (bool grayed : {false, true}) {
            if (const QPixmap* pixmap = glyphs.glyphPixmap(scale, id, grayed))
                names.insert(pixmap->cacheKey(),
                             QStringLiteral("%1 %2%3")
                                 .arg(id)
                                 .arg(num(scale))
                                 .arg(grayed ? QStringLiteral(" grayed") : QString()));
        }
    }
    return names;
}

// Reads what pt() wrote; a missing or unreadable number becomes 0.
QPointF parsePoint(const QString& text)
{
    const QStringList xy = text.split(QLatin1Char(','));
    return {xy.value(0).toDouble(), xy.value(1).toDouble()};
}

QRectF parseBox(const QString& at, const QString& size)
{
    const QStringList wh = size.split(QLatin1Char('x'));
    return {parsePoint(at), QSizeF(wh.value(0).toDouble(), wh.value(1).toDouble())};
}

// Draws a kept display list again, closely enough for a person to compare it with the page
// drawn now: glyphs from the renderer's cache, paths through their points.
QImage replay(const QStringList& lines, const QSize& size, KVGlyphCache& glyphs)
{
    // At least one pixel, since a painter cannot work on an empty image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        const QString& op = f[0];
        if (op == QLatin1String("pen")) {
            p.setPen(
                QPen(QColor(f.value(1)), f.value(2).toDouble(), Qt::PenStyle(f.value(3).toInt())));
        } else if (op == QLatin1String("brush")) {
            const int style = f.value(2).toInt();
            // QBrush cannot be built from a colour and a gradient or texture style. The list holds
            // just the colour for these, so they are filled solid.
            p.setBrush(style >= Qt::LinearGradientPattern
                           ? QBrush(QColor(f.value(1)))
                           : QBrush(QColor(f.value(1)), Qt::BrushStyle(style)));
        } else if (op == QLatin1String("font")) {
            // Split from the whole line behind "font " rather than from the fields, which would
            // tear apart a family name with spaces.
            const QStringList parts = line.mid(5).split(QLatin1Char('|'));
            QFont font(parts.value(0));
            // A font has its size in pixels or in points, and QFont reports -1 for the one not in
            // use, so the positive one is taken.
            if (parts.value(2).toInt() > 0)
                font.setPixelSize(parts.value(2).toInt());
            else if (parts.value(1).toDouble() > 0)
                font.setPointSizeF(parts.value(1).toDouble());
            font.setWeight(QFont::Weight(parts.value(3).toInt()));
            font.setItalic(parts.value(4) == QLatin1String("1"));
            p.setFont(font);
        } else if (op == QLatin1String("L")) {
            p.drawLine(parsePoint(f.value(1)), parsePoint(f.value(2)));
        } else if (op == QLatin1String("R")) {
            p.drawRect(parseBox(f.value(1), f.value(2)));
        } else if (op == QLatin1String("E")) {
            p.drawEllipse(parseBox(f.value(1), f.value(2)));
        } else if (op == QLatin1String("P") || op == QLatin1String("Y")) {
            QPolygonF polygon;
            // Starts behind the operation letter. Path fields also carry their element type in
            // front, so "L30,20" is cut to "30,20".
            for (int i = 1; i < f.size(); ++i)
                polygon << parsePoint(op == QLatin1String("P") ? f[i].mid(1) : f[i]);
            // Curve control points are joined like ordinary corners and the outline is closed, so
            // curved shapes look angular in the kept picture.
            p.drawPolygon(polygon);
        } else if (op == QLatin1String("G")) {
            // The optional word moves the position by one field: "G 33 1 10,20" has it in field 3,
            // "G 33 1 grayed 10,20" in field 4.
            const bool grayed = f.value(3) == QLatin1String("grayed");
            const QPointF at = parsePoint(f.value(grayed ? 4 : 3));
            if (const QPixmap* pixmap =
                    glyphs.glyphPixmap(f.value(2).toFloat(), f.value(1).toInt(), grayed))
                p.drawPixmap(at, *pixmap);
        } else if (op == QLatin1String("I")) {
            // The list does not hold the picture itself, so a grey area stands in its place.
            p.fillRect(parseBox(f.value(1), f.value(2)), QColor(200, 200, 200));
        } else if (op == QLatin1String("T")) {
            // Takes everything from the third field on, which preserves spaces in the text.
            p.drawText(parsePoint(f.value(1)), line.section(QLatin1Char(' '), 2));
        }
    }
    return image;
}

class Golden : public ::testing::TestWithParam<GoldenCase>
{
protected:
    // Some records are drawn in the iteration order of hashes (fingerings beside the heads):
    // the same for every run only with a fixed seed.
    static void SetUpTestSuite() { QHashSeed::setDeterministicGlobalSeed(); }
};

TEST_P(Golden, EveryPageInEveryModeDrawsTheKeptDisplayList)
{
    const GoldenCase& c = GetParam();
    const QString sourceDir = qEnvironmentVariable("PLENORA_SOURCE_DIR");
    const QString corpusDir = qEnvironmentVariable("PLENORA_CORPUS_DIR");
    const QString path = (c.corpus ? corpusDir : sourceDir) + QLatin1Char('/') + c.file;
    // Applies to corpus cases alone. An example that cannot be found goes on to the reader and
    // fails below with its error.
    if (c.corpus && (corpusDir.isEmpty() || !QFileInfo::exists(path)))
        GTEST_SKIP() << "no corpus";
    QString error;
    const std::unique_ptr<kv::Score> score = readScoreFile(path, &error);
    ASSERT_TRUE(score) << path.toStdString() << ": " << error.toStdString();

    // Every mode's pages, each page under a header line; the page's first line index is kept.
    QStringList actual;
    struct PageAt
    {
        int mode;
        int page;
        // Index of the line after the page's header, so the header itself is at firstLine - 1.
        int firstLine;
        QSize size;
    };
    std::vector<PageAt> pages;
    for (const DisplayMode mode : Modes) {
        // Each mode gets its own stylesheet and renderer, so nothing set or cached for one mode
        // reaches the next.
        KVRendererStylesheet stylesheet;
        ScorePages shown(*score, &stylesheet, mode, 1.0f);
        KVRendererImpl* impl = RendererProbe::core(shown.renderer());
        impl->setSystemImagesEnabled(false);
        for (int page = 0; page < shown.pageCount(); ++page) {
            const QSize size = shown.pageSize(page);
            RecordingPaintDevice device(size.expandedTo(QSize(1, 1)));
            shown.paintPage(page, &device);
            // Taken after the page is painted, because painting is what brings its glyphs into the
            // cache.
            const QHash<qint64, QString> names = glyphNames(impl->glyphCache());
            // The size is part of the header, so a page that changes its size differs even if its
            // calls stay the same.
            actual << QStringLiteral("mode %1 page %2 size %3x%4")
                          .arg(int(mode))
                          .arg(page + 1)
                          .arg(size.width())
                          .arg(size.height());
            // Must follow the header's output: the list's length is then the index of the page's
            // first own line.
            pages.push_back({int(mode), page, int(actual.size()), size});
            actual << DisplayList(names).lines(device.calls());
        }
    }

    const QString goldenPath =
        sourceDir + QStringLiteral("/tests/renderer/golden/") + c.name + QStringLiteral(".txt");
    // Updating replaces the list and returns without comparing, so such a run says nothing about
    // whether the pages were right.
    if (qEnvironmentVariableIsSet("PLENORA_UPDATE_GOLDEN")) {
        QFile out(goldenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        out.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return;
    }
    QFile in(goldenPath);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text))
        << goldenPath.toStdString() << " is missing; write it with PLENORA_UPDATE_GOLDEN=1";
    QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    // The file ends with a line break, so splitting leaves an empty last entry that was never a
    // record: "a", "b" and a final break give three parts.
    if (!expected.isEmpty() && expected.last().isEmpty())
        expected.removeLast();

    // Stops at the first difference or at the end of the shorter list. If one list merely
    // continues the other, the index equals the shorter length and the message shows "<end>" for
    // that side.
    int diff = 0;
    while (diff < actual.size() && diff < expected.size() && actual[diff] == expected[diff])
        ++diff;
    if (diff == actual.size() && diff == expected.size())
        return;

    // The page the difference falls on, drawn now and drawn from the kept list.
    const PageAt* at = nullptr;
    // Pages are in line order, so the last one whose header is not after the difference wins. With
    // headers at 0, 120 and 250, a difference at 130 belongs to the second page. One beyond the
    // end of the current lines falls to the last page.
    for (const PageAt& p : pages) {
        if (p.firstLine - 1 <= diff)
            at = &p;
    }
    QString images;
    // Without any page there is nothing to draw, but the test still fails with the differing
    // lines.
    if (at) {
        const QDir dir(QDir::current().filePath(QStringLiteral("golden-failures")));
        QDir().mkpath(dir.path());
        const QString base =
            QStringLiteral("%1-mode%2-page%3").arg(c.name).arg(at->mode).arg(at->page + 1);
        // The objects that recorded the pages are gone by now, so the page is set up again in its
        // mode to be painted as an image.
        KVRendererStylesheet stylesheet;
        ScorePages shown(*score, &stylesheet, DisplayMode(at->mode), 1.0f);
        const QString now = dir.filePath(base + QStringLiteral("-actual.png"));
        shown.paintPage(at->page).save(now);
        // The kept page's lines: from its header to the next header.
        const QString header = actual[at->firstLine - 1];
        QStringList kept;
        // The whole header has to match. If the page is new or its size changed, it is not found,
        // no lines are collected and the expected picture stays white.
        const qsizetype start = expected.indexOf(header);
        for (qsizetype i = start + 1;
             start >= 0 && i < expected.size() && !expected[i].startsWith(QLatin1String("mode "));
             ++i)
            kept << expected[i];
        const QString then = dir.filePath(base + QStringLiteral("-expected.png"));
        // Glyphs come from the current cache, so a changed glyph shape looks the same in both
        // pictures, while a changed position or id shows.
        replay(kept, at->size, RendererProbe::core(shown.renderer())->glyphCache()).save(then);
        images = QStringLiteral("\npages as images: %1\n                 %2").arg(then, now);
    }
    FAIL()
        << c.name << ": the display lists differ from line " << diff + 1 << " of "
        << goldenPath.toStdString()
        << (at ? QStringLiteral(" (mode %1, page %2)").arg(at->mode).arg(at->page + 1).toStdString()
               : std::string())
        << "\n  kept: " << expected.value(diff, QStringLiteral("<end>")).toStdString()
        << "\n  now:  " << actual.value(diff, QStringLiteral("<end>")).toStdString()
        << images.toStdString()
        << "\nIf the pages changed on purpose, rewrite the lists and check their diff:"
           "\n  PLENORA_UPDATE_GOLDEN=1 ctest -R renderer.golden";
}

INSTANTIATE_TEST_SUITE_P(Scores, Golden, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so "ember-road" becomes "ember_road".
                             return QString::fromLatin1(info.param.name)
                                 .replace(QLatin1Char('-'), QLatin1Char('_'))
                                 .toStdString();
                         });

} // namespace

// Pages as render-score paints them show every voice in full colour; a view without the
// multi-voice flag greys the voices other than the cursor's.
TEST(PageVoices, EveryVoiceIsBlackWithTheMultiVoiceFlagAndGreyWithout)
{
    testsupport::ScoreBuilder builder;
    builder.bars(1).track("piano").at(0, 0).beats("4@72 4@74 4@76 4@77");
    builder.at(0, 1).beats("2@64 2@65").at(0, 2).beats("1@55").at(0, 3).beats("2@48 2@50");
    const std::unique_ptr<kv::Score> score = builder.build();
    // Remembered for the last check, because the flag is global and would influence later tests.
    const bool before = kv::Core::isMultiVoiceEdition();
    for (bool multiVoice : {true, false}) {
        KVRendererStylesheet stylesheet;
        ScorePages shown(*score, &stylesheet, PageDisplay, 1.0f);
        // Creating the pages switches the flag on, so the grey case has to clear it afterwards and
        // before painting.
        EXPECT_TRUE(kv::Core::isMultiVoiceEdition());
        if (!multiVoice)
            kv::Core::setMultiVoiceEdition(false);
        KVRendererImpl* impl = RendererProbe::core(shown.renderer());
        impl->setSystemImagesEnabled(false);
        RecordingPaintDevice device(shown.pageSize(0));
        shown.paintPage(0, &device);
        const QHash<qint64, QString> names = glyphNames(impl->glyphCache());
        int black = 0;
        int grey = 0;
        for (const RecordedCall& call : device.calls(RecordedCall::Pixmap)) {
            // A pixmap without a name yields an empty string and counts as black.
            const QString name = names.value(call.pixmapKey);
            (name.endsWith(QLatin1String(" grayed")) ? grey : black) += 1;
        }
        EXPECT_GT(black, 0) << multiVoice;
        // Voices 2 to 4 hold five heads; without the flag they and their stems are grey.
        if (multiVoice)
            EXPECT_EQ(grey, 0);
        else
            EXPECT_GE(grey, 5);
    }
    // The flag is the program's: it is given back as it was.
    EXPECT_EQ(kv::Core::isMultiVoiceEdition(), before);
}
