#include "kv/automation.h"
#include "kv/chorddiagram.h"
#include "kv/guitartuning.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/interfaces/standardtuning.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/shownscore.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The two-track score of Shown in the page mode, with the page decoration painted on a
// recording device.
class DecorationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shown = std::make_unique<Shown>(4);
        score = shown->score.get();
        impl = shown->impl;
        shown->renderer->setScoreView(shown->view.get());
    }

    void TearDown() override { shown.reset(); }

    KVRendererStylesheet& style() { return shown->stylesheet; }

    void setProperty(kv::ScoreProperty id, const char* value)
    {
        score->setProperty(id, value);
        impl->layoutPages();
    }

    // The height a decoration text takes: its bounding box measured at scale 1, in scene units.
    int height(TextFontRole role, const QString& text)
    {
        return impl->mapToScene(QFontMetrics(impl->font(role, 1.0f)).boundingRect(text)).height();
    }

    // Paints what `draw` paints on page `page` (in scene coordinates, viewport at the origin).
    template <typename Draw>
    std::vector<RecordedCall> record(Draw draw)
    {
        RecordingPaintDevice device(QSize(2000, 3000));
        device.nameGlyphPixmaps(impl);
        {
            QPainter qp(&device);
            KVPainter painter(&qp, impl->zoom(), 96, true, false);
            draw(&painter);
        }
        return device.calls();
    }

    std::vector<RecordedCall> paintPage(int pageIndex)
    {
        const QRect page = impl->pageRect(pageIndex).translated(-impl->viewportPosition());
        return record([&](KVPainter* painter) {
            impl->drawHeaderAndFooter(painter, pageIndex, page, impl->contentRectOfPage(pageIndex),
                                      page);
        });
    }

    static QStringList texts(const std::vector<RecordedCall>& calls)
    {
        QStringList list;
        for (const RecordedCall& call : calls) {
            if (call.kind == RecordedCall::Text)
                list << call.text;
        }
        return list;
    }

    static const RecordedCall* findText(const std::vector<RecordedCall>& calls, const QString& text)
    {
        for (const RecordedCall& call : calls) {
            if (call.kind == RecordedCall::Text && call.text == text)
                return &call;
        }
        return nullptr;
    }

    std::unique_ptr<Shown> shown;
    kv::Score* score = nullptr;
    KVRendererImpl* impl = nullptr;
};

TEST_F(DecorationTest, TemplatesExpandFieldsPagesAndSigns)
{
    score->setProperty(kv::Title, "Song");
    score->setProperty(kv::Artist, "Band");
    score->setProperty(kv::Copyright, "Copyright (c) 1905 Ann");
    const QString pages = QString::number(impl->pageCount());
    const struct
    {
        const char* text;
        QString expected;
    } cases[] = {
        {"%TITLE% by %ARTIST%", QStringLiteral("Song by Band")},
        // A text the score lacks empties the whole template.
        {"Words by %WORDS%", QString()},
        // Page fields in any case; the third page.
        {"%page%/%PAGES%", QStringLiteral("3/") + pages},
        // Unknown and empty field names vanish; property names are upper case.
        {"a%NOPE%b%%c", QStringLiteral("abc")},
        {"%title%!", QStringLiteral("!")},
        // A lone percent sign opens a field that runs to the end.
        {"50% off", QStringLiteral("50")},
        {"by %ARTIST", QStringLiteral("by Band")},
        {"(c) 2026 (C) (r)(R)", QString::fromUtf8("\u00a9 2026 \u00a9 \u00ae\u00ae")},
        // Words before a field that its value already starts with stand once.
        {"Copyright %COPYRIGHT%", QString::fromUtf8("Copyright \u00a9 1905 Ann")},
        {"Text: copyright %COPYRIGHT%", QString::fromUtf8("Text: Copyright \u00a9 1905 Ann")},
        {"Copy %COPYRIGHT%", QString::fromUtf8("Copy Copyright \u00a9 1905 Ann")},
        {"%TITLE% Song %ARTIST%", QStringLiteral("Song Song Band")},
        {"Song %TITLE%", QStringLiteral("Song")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(impl->expandTemplate(2, QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST_F(DecorationTest, FirstHeaderStacksItsShownItems)
{
    score->setProperty(kv::Title, "Song");
    score->setProperty(kv::Artist, "Band");
    score->setProperty(kv::Words, "Ann");
    setProperty(kv::Music, "Ann");
    // Same words and music authors: one combined line.
    const int title = height(Title, QStringLiteral("Song"));
    const int artist = height(Artist, QStringLiteral("Band"));
    EXPECT_EQ(impl->firstHeaderHeight(),
              title + artist + height(WordsAndMusic, QStringLiteral("Words & Music by Ann")));

    // Different authors aligned left and right share a line; aligned alike they stack.
    setProperty(kv::Music, "Bob");
    const int words = height(Words, QStringLiteral("Words by Ann"));
    const int music = height(Music, QStringLiteral("Music by Bob"));
    EXPECT_EQ(impl->firstHeaderHeight(), title + artist + std::max(words, music));
    style().setIntValue(QStringLiteral("Header/MusicAlignment"), 0);
    EXPECT_EQ(impl->firstHeaderHeight(), title + artist + words + music);

    // Drawn top to bottom, each text's top at the running cursor; the title centred, the
    // words and music at the left.
    const auto calls = paintPage(0);
    EXPECT_EQ(texts(calls), QStringList({QStringLiteral("Song"), QStringLiteral("Band"),
                                         QStringLiteral("Words by Ann"),
                                         QStringLiteral("Music by Bob"), QStringLiteral("1/1")}));
    const QRect page = impl->pageRect(0).translated(-impl->viewportPosition());
    const QRect content = impl->firstPageContentRect();
    const QRect box(page.left() + content.left(), page.top() + 20, content.width(), 1);
    const RecordedCall* song = findText(calls, QStringLiteral("Song"));
    const RecordedCall* bob = findText(calls, QStringLiteral("Music by Bob"));
    ASSERT_TRUE(song && bob);
    const QRect songRect = impl->mapToScene(
        QFontMetrics(impl->font(Title, 1.0f)).boundingRect(QStringLiteral("Song")));
    EXPECT_NEAR(song->points.value(0).x(), box.left() + (box.width() - songRect.width()) / 2, 1);
    EXPECT_NEAR(song->points.value(0).y(), box.top() - songRect.top(), 1);
    EXPECT_NEAR(bob->points.value(0).x(), box.left(), 1);
}

TEST_F(DecorationTest, ASubtitleKeepsItsLineBreaks)
{
    score->setProperty(kv::Title, "Song");
    setProperty(kv::Subtitle, "Part one\nfor two guitars\r\nthird line");
    const QStringList lines = {QStringLiteral("Part one"), QStringLiteral("for two guitars"),
                               QStringLiteral("third line")};
    int expected = height(Title, QStringLiteral("Song"));
    for (const QString& line : lines)
        expected += height(Subtitle, line);
    EXPECT_EQ(impl->firstHeaderHeight(), expected);

    // Each line drawn on its own, in order, below the one before.
    const auto calls = paintPage(0);
    EXPECT_EQ(texts(calls).mid(1, 3), lines);
    const RecordedCall* first = findText(calls, lines[0]);
    const RecordedCall* second = findText(calls, lines[1]);
    ASSERT_TRUE(first && second);
    EXPECT_GT(second->points.value(0).y(), first->points.value(0).y());
}

TEST_F(DecorationTest, TitlesWiderThanThePageWrapInsideTheMargins)
{
    const QString words = QStringLiteral("The Long and Winding Road to the Harbour Lights of "
                                         "the Northern Sea, a Ballad in Seven Verses");
    const QString run = QString(QStringLiteral("Supercalifragilistic")).repeated(6);
    const struct
    {
        const char* name;
        QString title;
        bool wraps;
    } cases[] = {{"short", QStringLiteral("Song"), false},
                 {"long", words, true},
                 {"very long, no spaces", run, true}};
    const QRect page = impl->pageRect(0).translated(-impl->viewportPosition());
    const QRect content = impl->firstPageContentRect();
    const int left = page.left() + content.left();
    const int right = left + content.width();
    for (const auto& c : cases) {
        setProperty(kv::Title, c.title.toUtf8().constData());
        QStringList lines;
        int height = 0;
        for (const RecordedCall& call : paintPage(0)) {
            // The page number is the header's only other text here.
            if (call.kind != RecordedCall::Text || call.text == QLatin1String("1/1"))
                continue;
            lines << call.text;
            height += this->height(Title, call.text);
            const int width =
                impl->mapToScene(QFontMetrics(impl->font(Title, 1.0f)).boundingRect(call.text))
                    .width();
            EXPECT_GE(call.points.value(0).x(), left - 1)
                << c.name << ": " << call.text.toStdString();
            EXPECT_LE(call.points.value(0).x() + width, right + 1)
                << c.name << ": " << call.text.toStdString();
        }
        // Nothing of the title is lost, and the header makes room for every line.
        EXPECT_EQ(lines.size() > 1, c.wraps) << c.name;
        EXPECT_EQ(lines.join(c.title.contains(QLatin1Char(' ')) ? QStringLiteral(" ") : QString()),
                  c.title)
            << c.name;
        EXPECT_EQ(impl->firstHeaderHeight(), height) << c.name;
    }
}

// A title template as long as a style may hold, as one word and as words: every line fits the
// content width and is as long as fits (the next character, or the next word, would not), and
// the lines give back the whole text.
TEST_F(DecorationTest, LongTitleTemplatesFillEachLine)
{
    const qsizetype max = KVStyleCatalogue::MaxTemplateLength;
    const QString word = QString(QStringLiteral("Supercalifragilistic")).repeated(50).left(max);
    const QString words = QString(QStringLiteral("a ballad in seven verses of the harbour lights "))
                              .repeated(30)
                              .left(max);
    const QFontMetrics metrics(impl->font(Title, 1.0f));
    const auto widthOf = [&](const QString& text) {
        return impl->mapToScene(metrics.boundingRect(text)).width();
    };
    const int width = impl->firstPageContentRect().width();
    for (const QString& text : {word, words}) {
        style().setStringValue(QStringLiteral("Header/Title"), text);
        setProperty(kv::Title, "Song");
        // The page number ("1/2") is the page's only other text.
        QStringList lines;
        for (const RecordedCall& call : paintPage(0)) {
            if (call.kind == RecordedCall::Text && !call.text.startsWith(QLatin1String("1/")))
                lines << call.text;
        }
        ASSERT_GT(lines.size(), 5);
        qsizetype at = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            SCOPED_TRACE(line.toStdString());
            ASSERT_EQ(text.mid(at, line.size()), line);
            at += line.size();
            ASSERT_LT(at, text.size() + (i + 1 == lines.size() ? 1 : 0));
            EXPECT_LE(widthOf(line), width + 1);
            if (i + 1 == lines.size())
                break;
            // What the line left for the next one: the next character of a broken word, or
            // the next word after a space.
            QString next = QString(text[at]);
            if (text[at] == QLatin1Char(' ')) {
                ++at;
                next = QLatin1Char(' ') + text.mid(at, text.indexOf(QLatin1Char(' '), at) - at);
            }
            EXPECT_GE(widthOf(line + next), width);
        }
        EXPECT_EQ(at, text.trimmed().size());
    }
}

// Long field values repeated in templates as long as a style may hold (a 1,000-character title
// 142 times): what a template expands into is cut as the template itself is, so that laying it
// out costs no more than the longest template, and the pages hold as many systems as with that
// text written out in the template. The cut comes after the signs are put in, and page numbers
// are not cut.
TEST_F(DecorationTest, LongFieldsRepeatedAreCutAsTemplatesAre)
{
    // Enough bars for several pages.
    shown = std::make_unique<Shown>(64);
    score = shown->score.get();
    impl = shown->impl;
    shown->renderer->setScoreView(shown->view.get());
    const qsizetype max = KVStyleCatalogue::MaxTemplateLength;
    const QString title =
        QStringLiteral("A song with a title as long as a score may hold ").repeated(30).left(max);
    QString copyright =
        QStringLiteral("(c) 1905 Ann and Bob, all rights reserved; ").repeated(30).left(max);
    score->setProperty(kv::Title, title.toUtf8().constData());
    score->setProperty(kv::Artist, "Band");
    score->setProperty(kv::Copyright, copyright.toUtf8().constData());
    const QString signed_ = copyright.replace(QStringLiteral("(c)"), QString(QChar(0x00A9)));
    const struct
    {
        const char* key;
        const char* flag;
        const char* field;
        int copies;
        int pageIndex;
        QString expected;
    } cases[] = {
        {"Header/Title", "Header/drawTitle", "%TITLE%", 142, 0, title},
        {"Footer/Copyright", "Footer/drawCopyright", "%COPYRIGHT%", 90, 0,
         signed_.repeated(2).left(max)},
        {"Odd/OddHeader", "Odd/drawOddHeader", "%PAGE%", 166, 0, QString(166, QLatin1Char('1'))},
        {"Odd/OddHeader", "Odd/drawOddHeader", "%PAGE%", 166, 2, QString(166, QLatin1Char('3'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SCOPED_TRACE(c.pageIndex);
        const QString key = QString::fromLatin1(c.key);
        const QString flag = QString::fromLatin1(c.flag);
        const QString builtIn = style().stringValue(key);
        const bool wasShown = style().boolValue(flag);
        style().setBoolValue(flag, true);
        style().setStringValue(key, c.expected);
        impl->updateAll();
        const int writtenOutPages = impl->pageCount();
        ASSERT_GE(writtenOutPages, 3);

        const QString text = QString::fromLatin1(c.field).repeated(c.copies);
        ASSERT_LE(text.size(), max);
        style().setStringValue(key, text);
        impl->updateAll();
        const QString expanded = impl->expandTemplate(c.pageIndex, text);
        EXPECT_EQ(expanded.size(), c.expected.size());
        EXPECT_TRUE(expanded == c.expected);
        EXPECT_EQ(impl->pageCount(), writtenOutPages);
        style().setStringValue(key, builtIn);
        style().setBoolValue(flag, wasShown);
    }
}

TEST_F(DecorationTest, FooterColumnsTakeTheTallestColumn)
{
    // Page number at the right, copyright lines in the centre (empty lines dropped).
    setProperty(kv::Copyright, "Ann\n\nBob");
    const int number = height(PageNumber, QStringLiteral("1/1"));
    const int copyright = height(Copyright, QStringLiteral("Copyright Ann")) +
                          height(Copyright, QStringLiteral("Bob"));
    EXPECT_EQ(impl->firstFooterHeight(), std::max(number, copyright));
    EXPECT_EQ(texts(paintPage(0)),
              QStringList(
                  {QStringLiteral("1/1"), QStringLiteral("Copyright Ann"), QStringLiteral("Bob")}));

    const QString second = QStringLiteral("All Rights Reserved - International Copyright Secured");
    style().setBoolValue(QStringLiteral("Footer/drawCopyright2"), true);
    EXPECT_EQ(impl->firstFooterHeight(), copyright + height(Copyright, second));
    EXPECT_TRUE(texts(paintPage(0)).contains(second));

    // No copyright text: the second one is neither drawn nor measured.
    setProperty(kv::Copyright, "");
    EXPECT_EQ(impl->firstFooterHeight(), number);
    EXPECT_EQ(texts(paintPage(0)), QStringList({QStringLiteral("1/1")}));

    // An alignment outside the three columns drops the item.
    style().setIntValue(QStringLiteral("Footer/PageNumberAlignment"), 5);
    EXPECT_EQ(impl->firstFooterHeight(), 0);
    EXPECT_TRUE(texts(paintPage(0)).isEmpty());
}

TEST_F(DecorationTest, LaterPagesUseOddOrEvenSettings)
{
    score->setProperty(kv::Title, "Song");
    setProperty(kv::Artist, "Band");
    style().setBoolValue(QStringLiteral("Odd/drawOddHeader"), true);
    style().setStringValue(QStringLiteral("Even/EvenHeader"), QStringLiteral("Even %PAGE%"));
    style().setBoolValue(QStringLiteral("Even/drawEvenHeader"), true);
    // Even pages disabled: page 2 uses the odd settings and heights.
    EXPECT_EQ(impl->evenHeaderHeight(), impl->oddHeaderHeight());
    EXPECT_EQ(impl->evenFooterHeight(), impl->oddFooterHeight());
    EXPECT_GT(impl->oddHeaderHeight(), 0);
    EXPECT_TRUE(texts(paintPage(1)).contains(QStringLiteral("Song by Band")));

    style().setBoolValue(QStringLiteral("Even/enable"), true);
    style().setBoolValue(QStringLiteral("Odd/drawOddHeader"), false);
    EXPECT_EQ(impl->oddHeaderHeight(), 0);
    EXPECT_EQ(impl->evenHeaderHeight(), height(EvenHeader, QStringLiteral("Even 1")));
    const QStringList even = texts(paintPage(1));
    EXPECT_TRUE(even.contains(QStringLiteral("Even 2")))
        << even.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(texts(paintPage(2)).contains(QStringLiteral("Song by Band")));
}

TEST_F(DecorationTest, ContentRectanglesLeaveRoomForTheDecoration)
{
    score->setProperty(kv::Title, "Song");
    setProperty(kv::Copyright, "Ann");
    const QSize paper = impl->paperSizePixels();
    const QMargins m = impl->margins();
    const int top = m.top() + impl->firstHeaderHeight() + impl->chordDiagramsBlockHeight() +
                    impl->globalTempoHeight() + impl->tuningBlockHeight();
    EXPECT_GT(impl->firstHeaderHeight(), 0);
    EXPECT_GT(impl->tuningBlockHeight(), 0);
    EXPECT_EQ(impl->firstPageContentRect(),
              QRect(QPoint(m.left(), top),
                    QPoint(paper.width() - 1 - m.right(),
                           paper.height() - 1 - (impl->firstFooterHeight() + m.bottom()))));
    EXPECT_EQ(impl->oddPageContentRect(),
              QRect(QPoint(m.left(), m.top() + impl->oddHeaderHeight()),
                    QPoint(paper.width() - 1 - m.right(),
                           paper.height() - 1 - (impl->oddFooterHeight() + m.bottom()))));

    // Nothing of it in the screen modes: the rectangles of the page mode are not reused.
    impl->setDisplayMode(VerticalScreenDisplay);
    EXPECT_TRUE(paintPage(0).empty());
}

TEST(ChordBlockRows, AreBalancedWithTheFullestFirst)
{
    const struct
    {
        int count;
        int perRow;
        std::vector<int> rows;
    } cases[] = {
        {11, 5, {5, 3, 3}}, {7, 5, {4, 3}}, {5, 5, {5}}, {6, 5, {3, 3}},
        {3, 1, {1, 1, 1}},  {1, 4, {1}},    {0, 4, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KVRendererImpl::chordRowSizes(c.count, c.perRow), c.rows)
            << c.count << " in rows of " << c.perRow;
}

TEST_F(DecorationTest, ChordBlockDrawsEveryDiagramOnOneGrid)
{
    kv::Track* lead = shown->model().track(0);
    kv::chord::Diagram diagram(6);
    diagram.setFret(0, 0);
    for (int i = 1; i <= 7; ++i)
        ASSERT_TRUE(lead->setDiagram("C" + std::to_string(i), diagram));
    ASSERT_TRUE(lead->setDiagram("Empty", kv::chord::Diagram(6)));
    // 13 mm diagrams (49 px) 3 mm apart (11 px); 55 mm margins (207 px) leave room for five
    // per row on the 733 px of an A4 page between its margins.
    style().setFloatValue(QStringLiteral("Global/ChordMarginMillimeter"), 55.0f);
    style().setBoolValue(QStringLiteral("Global/debugger"), true);
    impl->layoutPages();

    const QFont fontA = impl->font(Chord, 1.0f);
    const int nameGap = int(float(fontA.pixelSize()) / impl->zoom() + 5.0f);
    EXPECT_EQ(impl->chordDiagramsBlockHeight(), 2 * (nameGap + 49));

    auto diagramBoxes = [&]() {
        const QRect page = impl->pageRect(0).translated(-impl->viewportPosition());
        const auto calls = record([&](KVPainter* painter) {
            impl->drawChordDiagramsBlock(painter, page, impl->firstPageContentRect(), page);
        });
        std::map<double, std::vector<double>> rows; // y -> x of each diagram
        for (const RecordedCall& call : calls) {
            if (call.kind == RecordedCall::Rects && call.pen.color() == QColor(Qt::green) &&
                call.brush.style() == Qt::NoBrush)
                rows[call.rect.y()].push_back(call.rect.x());
        }
        return rows;
    };
    auto rows = diagramBoxes();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.begin()->second.size(), 4u) << "seven diagrams: rows of four and three";
    EXPECT_EQ(rows.rbegin()->second.size(), 3u);
    const std::vector<double>& first = rows.begin()->second;
    EXPECT_DOUBLE_EQ(first[1] - first[0], 49 + 11);

    // A name wider than a diagram widens every gap to its width less half a diagram.
    const std::string wide = "Cmaj7(#11)add9/G#";
    ASSERT_TRUE(lead->setDiagram(wide, diagram));
    const int nameWidth = int(
        impl->chordNameRect(fontA, impl->font(Chord, 0.9f), QString::fromStdString(wide)).width());
    ASSERT_GT(nameWidth, 49);
    rows = diagramBoxes();
    ASSERT_FALSE(rows.empty());
    const std::vector<double>& widened = rows.begin()->second;
    ASSERT_GE(widened.size(), 2u);
    EXPECT_DOUBLE_EQ(widened[1] - widened[0], 49 + std::max(11, nameWidth - 49 / 2));
}

TEST_F(DecorationTest, TuningBlockListsStringsWithTheirNotes)
{
    kv::Track* lead = shown->model().track(0);
    kv::Track* bass = shown->model().track(1);
    ASSERT_TRUE(lead->setTuning(kv::GuitarTuning({39, 44, 49, 54, 58, 63}, "Eb", true)));
    ASSERT_TRUE(bass->setTuning(kv::GuitarTuning({30, 33, 38, 43}, "standard")));
    style().setIntValue(QStringLiteral("Global/TuningMode"), 0);
    impl->layoutPages();
    // Six strings in two columns: three lines; 2 x 6 x (3 + 3) per row of cells, plus room.
    EXPECT_EQ(impl->tuningBlockHeight(), 72 + 12);

    auto paint = [&]() {
        const QRect page = impl->pageRect(0).translated(-impl->viewportPosition());
        return record([&](KVPainter* painter) {
            impl->drawTuningBlock(painter, page, impl->firstPageContentRect(), page);
        });
    };
    auto calls = paint();
    const QStringList all = texts(calls);
    const QStringList lead6 = all.mid(0, 2 + 6 * 3);
    EXPECT_EQ(lead6, QStringList({"Lead", "Eb", "1", "=",  "Eb", "2", "=",  "Bb", "3", "=",
                                  "Gb",   "4",  "=", "Db", "5",  "=", "Ab", "6",  "=", "Eb"}));
    EXPECT_EQ(all.mid(20, 2), QStringList({"Bass", "Standard tuning"}));
    EXPECT_EQ(all.mid(31, 3), QStringList({"4", "=", QStringLiteral("F\u266f")}));
    int circles = 0;
    for (const RecordedCall& call : calls)
        circles += call.kind == RecordedCall::Ellipse ? 1 : 0;
    EXPECT_EQ(circles, 10);

    // Only strings off the standard tuning: drop D lists its sixth string alone.
    ASSERT_TRUE(lead->setTuning(kv::GuitarTuning({38, 45, 50, 55, 59, 64}, "Drop D")));
    ASSERT_TRUE(bass->setTuning(kv::GuitarTuning({28, 33, 38, 43}, "Standard")));
    style().setIntValue(QStringLiteral("Global/TuningMode"), 4);
    impl->layoutPages();
    EXPECT_EQ(texts(paint()),
              QStringList({"Lead", "Drop D", "6", "=", "D", "Bass", "Standard tuning"}));

    // A name the score hides is not written in the block either.
    bass->setNameHidden(true);
    EXPECT_EQ(texts(paint()), QStringList({"Lead", "Drop D", "6", "=", "D", "Standard tuning"}));
    bass->setNameHidden(false);

    // Mode bit 1: no block at all.
    style().setIntValue(QStringLiteral("Global/TuningMode"), 1);
    impl->layoutPages();
    EXPECT_EQ(impl->tuningBlockHeight(), 0);
    EXPECT_TRUE(paint().empty());
}

TEST(StandardTuning, MatchesTheTableByStringCount)
{
    EXPECT_TRUE(isStandardTuning(6, 0, 40));
    EXPECT_TRUE(isStandardTuning(6, 5, 64));
    EXPECT_FALSE(isStandardTuning(6, 0, 38));
    EXPECT_TRUE(isStandardTuning(8, 0, 30));
    EXPECT_TRUE(isStandardTuning(5, 0, 23));
    EXPECT_TRUE(isStandardTuning(4, 3, 43));
    EXPECT_FALSE(isStandardTuning(4, 4, 48)) << "index outside the table";
    EXPECT_FALSE(isStandardTuning(3, 0, 40)) << "no table for three strings";
    EXPECT_FALSE(isStandardTuning(9, 0, 30));
}

TEST_F(DecorationTest, GlobalTempoMarkIsDrawnAndClickable)
{
    ASSERT_TRUE(score->masterTrack()->setTempo(96, kv::Automation::DottedHalfUnit, "Swing"));
    impl->layoutPages();
    const QRect page = impl->pageRect(0).translated(-impl->viewportPosition());
    const QRect content = impl->firstPageContentRect();
    auto paint = [&]() {
        impl->addRendererHitZone({}); // a zone of something else stays first
        return record(
            [&](KVPainter* painter) { impl->drawGlobalTempo(painter, page, content, page); });
    };
    const auto calls = paint();
    EXPECT_EQ(texts(calls), QStringList({"Swing", "= 96"}));
    int glyphs = 0;
    for (const RecordedCall& call : calls)
        glyphs += call.kind == RecordedCall::Pixmap ? 1 : 0;
    EXPECT_EQ(glyphs, 2) << "a half note head and its dot";

    ASSERT_EQ(impl->rendererHitZones().size(), 2);
    const HitZone& zone = impl->rendererHitZones().last();
    EXPECT_EQ(zone.type, GlobalTempoZone);
    EXPECT_EQ(zone.staffIndex, -1);
    const int space = impl->spaceSize();
    const QRect band(page.left() + content.left(), page.top() + content.top() - 4 * space, 1,
                     4 * space);
    EXPECT_EQ(zone.rect.top(), band.top() + impl->viewportPosition().y());
    EXPECT_EQ(zone.rect.height(), 4 * space);
    EXPECT_EQ(zone.rect.left(), band.left() + 8 * space + impl->viewportPosition().x());

    // Hidden by the style: no room, nothing drawn, no zone.
    style().setBoolValue(QStringLiteral("Global/hideGlobalTempo"), true);
    EXPECT_EQ(impl->globalTempoHeight(), 0);
    const int zones = int(impl->rendererHitZones().size());
    EXPECT_TRUE(record([&](KVPainter* painter) {
                    impl->drawGlobalTempo(painter, page, content, page);
                }).empty());
    EXPECT_EQ(int(impl->rendererHitZones().size()), zones);
}

TEST_F(DecorationTest, PrintedTempoNoteKeepsItsStemWhenThePageIsShownSmall)
{
    ASSERT_TRUE(score->masterTrack()->setTempo(96, kv::Automation::QuarterUnit, ""));
    impl->layoutPages();
    const QRect page = impl->pageRect(0).translated(-impl->viewportPosition());
    const QRect content = impl->firstPageContentRect();
    // As the printing does: the printer's resolution, black and white.
    const float zoom = 1200.0f / 96.0f;
    impl->setPrinting(true);
    impl->setZoom(zoom);
    RecordingPaintDevice device(QSize(20000, 30000), 1200);
    {
        QPainter qp(&device);
        KVPainter painter(&qp, zoom, 1200, false, true);
        impl->drawGlobalTempo(&painter, page, content, page);
    }
    impl->setPrinting(false);
    // A stroke (which a scaled-down preview keeps), not a rectangle thinner than the note.
    const double stem = 2.0 * impl->spaceSize() * zoom;
    int strokes = 0;
    for (const RecordedCall& call : device.calls(RecordedCall::Lines)) {
        for (int i = 0; i + 1 < call.points.size(); i += 2) {
            const QLineF line(call.points[i], call.points[i + 1]);
            strokes += line.dx() == 0 && std::abs(std::abs(line.dy()) - stem) < zoom ? 1 : 0;
        }
    }
    EXPECT_EQ(strokes, 1);
    EXPECT_TRUE(device.calls(RecordedCall::Rects).empty());
}

} // namespace
