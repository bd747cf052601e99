// How much music a page holds: small scores of the shapes that real scores have, read from
// MusicXML and laid out in page mode the way render-score does, hold as many bars per system and
// systems per page as a standard engraving sets, and no staff reaches into the next one.
// On the real scores of the shared corpus (PLENORA_CORPUS_DIR/real-scores, skipped without it)
// no score takes more than twice a standard engraver's pages and all of them together at most
// 1.3 times; a failure writes the pages of five of them as PNG files (page-density-failure/ in
// the test's working folder) for a person to look at.

#include "kv/score.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "scorefile.h"
#include "scorepages.h"
#include "support/rendererprobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

namespace {

// One part of a generated score: its staves and what each bar of every staff holds.
struct PartShape
{
    int staves = 1;
    // Notes of one voice of a 4/4 bar: "16" sixteenths, "4" quarters.
    int noteType = 4;
    // A second voice of the same notes on each staff (stems down).
    bool twoVoices = false;
    // A syllable under every note of staff 1.
    bool lyrics = false;
    const char* syllable = "la";
    // The first quarter of every bar far above the staff, the third quarter far below it.
    bool highStart = false;
    bool lowMiddle = false;
    // The part's name; "Part N" when none is given.
    const char* name = nullptr;
};

const char* typeName(int noteType)
{
    return noteType == 16 ? "16th" : noteType == 8 ? "eighth" : "quarter";
}

QByteArray musicXml(const std::vector<PartShape>& parts, int bars)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<score-partwise version=\"3.1\"><part-list>";
    for (size_t p = 0; p < parts.size(); ++p)
        xml += QStringLiteral("<score-part id=\"P%1\"><part-name>%2</part-name></score-part>")
                   .arg(p + 1)
                   .arg(parts[p].name ? QString::fromUtf8(parts[p].name)
                                      : QStringLiteral("Part %1").arg(p + 1))
                   .toUtf8();
    xml += "</part-list>";
    static const char* const steps[] = {"C", "D", "E", "F", "G", "A", "B"};
    for (size_t p = 0; p < parts.size(); ++p) {
        const PartShape& part = parts[p];
        const int divisions = 4;
        const int duration = 4 * divisions / part.noteType;
        const int perBar = part.noteType;
        xml += QStringLiteral("<part id=\"P%1\">").arg(p + 1).toUtf8();
        for (int bar = 0; bar < bars; ++bar) {
            xml += QStringLiteral("<measure number=\"%1\">").arg(bar + 1).toUtf8();
            if (bar == 0) {
                xml += QStringLiteral("<attributes><divisions>%1</divisions><key><fifths>0</fifths>"
                                      "</key><time><beats>4</beats><beat-type>4</beat-type></time>"
                                      "<staves>%2</staves>")
                           .arg(divisions)
                           .arg(part.staves)
                           .toUtf8();
                for (int s = 1; s <= part.staves; ++s)
                    xml += s == 1 ? QStringLiteral("<clef number=\"1\"><sign>G</sign><line>2</line>"
                                                   "</clef>")
                                        .toUtf8()
                                  : QStringLiteral("<clef number=\"%1\"><sign>F</sign><line>4"
                                                   "</line></clef>")
                                        .arg(s)
                                        .toUtf8();
                xml += "</attributes>";
            }
            int voice = 0;
            for (int s = 1; s <= part.staves; ++s) {
                for (int v = 0; v < (part.twoVoices ? 2 : 1); ++v) {
                    ++voice;
                    if (voice > 1)
                        xml += QStringLiteral("<backup><duration>%1</duration></backup>")
                                   .arg(4 * divisions)
                                   .toUtf8();
                    for (int n = 0; n < perBar; ++n) {
                        // Steps inside the staff: one voice around its middle line, two voices
                        // in its upper and lower halves.
                        const int lowest = (s == 1 ? 4 * 7 + 2 : 2 * 7 + 4) +
                                           (part.twoVoices ? (v == 0 ? 3 : -1) : 0);
                        int step = lowest + n % 4;
                        if (part.highStart && n < perBar / 4)
                            step += 19;
                        if (part.lowMiddle && n >= perBar / 2 && n < 3 * perBar / 4)
                            step -= 13;
                        xml += QStringLiteral("<note><pitch><step>%1</step><octave>%2</octave>"
                                              "</pitch><duration>%3</duration><voice>%4</voice>"
                                              "<type>%5</type>%6<staff>%7</staff>")
                                   .arg(steps[step % 7])
                                   .arg(step / 7)
                                   .arg(duration)
                                   .arg(voice)
                                   .arg(typeName(part.noteType))
                                   .arg(!part.twoVoices ? ""
                                        : v == 0        ? "<stem>up</stem>"
                                                        : "<stem>down</stem>")
                                   .arg(s)
                                   .toUtf8();
                        if (part.lyrics && s == 1 && v == 0)
                            xml += QStringLiteral("<lyric number=\"1\"><syllabic>single</syllabic>"
                                                  "<text>%1</text></lyric>")
                                       .arg(QString::fromUtf8(part.syllable))
                                       .toUtf8();
                        xml += "</note>";
                    }
                }
            }
            xml += "</measure>";
        }
        xml += "</part>";
    }
    xml += "</score-partwise>\n";
    return xml;
}

struct PageLayout
{
    int pages = 0;
    int systems = 0;
    int fewestBars = 0;
    // Systems of the fullest page.
    int mostSystemsOnAPage = 0;
    // Bars of each system, its staves and its height.
    struct System
    {
        int firstBar = 0;
        int lastBar = 0;
        int firstStaff = 0;
        int lastStaff = 0;
        int height = 0;
    };
    std::vector<System> systemList;
    // Pairs of neighbouring staves whose content (with their bands) reaches into each other,
    // and of neighbouring systems on a page whose ink does.
    QStringList overlaps;
    int contentHeight = 0;
    // The largest sum of the heights of the systems of one page.
    int tallestPageOfSystems = 0;
};

PageLayout layOut(kv::Score& score, const KVRendererStylesheet& given = KVRendererStylesheet())
{
    PageLayout layout;
    KVRendererStylesheet style(given);
    ScorePages pages(score, &style, PageDisplay, 1.0f);
    KVRendererImpl* impl = RendererProbe::core(pages.renderer());
    layout.pages = impl->pageCount();
    layout.contentHeight = impl->oddPageContentRect().height();
    layout.fewestBars = 1 << 30;
    for (const PageEntry& page : impl->pages())
        layout.mostSystemsOnAPage =
            std::max(layout.mostSystemsOnAPage, page.lastSystem - page.firstSystem + 1);
    const auto& systems = impl->systems();
    layout.systems = int(systems.size());
    for (size_t i = 0; i < systems.size(); ++i) {
        KVScoreSystem& system = *systems[i];
        layout.systemList.push_back({system.firstBar(), system.lastBar(), system.firstStaff(),
                                     system.lastStaff(), system.size().height()});
        // The score's last system holds what is left.
        if (i + 1 < systems.size() || systems.size() == 1)
            layout.fewestBars =
                std::min(layout.fewestBars, system.lastBar() - system.firstBar() + 1);
        // The staves shown: one the score hides takes no room.
        std::vector<int> shown;
        for (int s = system.firstStaff(); s <= system.lastStaff(); ++s) {
            if (!system.isEntryHidden(s - system.firstStaff()))
                shown.push_back(s);
        }
        for (size_t k = 0; k + 1 < shown.size(); ++k) {
            // Column by column, the lowest reach of a staff with its bands stays above the
            // highest reach of the next one with its bands; both reach at least their lines.
            const int s = shown[k];
            const int next = shown[k + 1];
            const StaffLayout& upper = system.staffLayout(s);
            const StaffLayout& lower = system.staffLayout(next);
            const int upperLines = system.staffLinesRect(s).top();
            const int lowerLines = system.staffLinesRect(next).top();
            const size_t columns = upper.reach.columnCount();
            bool overlap = columns == 0 || lower.reach.columnCount() != columns ||
                           upperLines + upper.linesHeight >= lowerLines;
            for (size_t c = 0; c < columns && !overlap; ++c)
                overlap =
                    upper.reach.floors[c] < upper.linesHeight || lower.reach.ceilings[c] > 0 ||
                    upperLines + upper.reach.floors[c] >= lowerLines + lower.reach.ceilings[c];
            if (overlap)
                layout.overlaps
                    << QStringLiteral("system %1 staves %2/%3").arg(i + 1).arg(s + 1).arg(next + 1);
        }
    }
    // Systems on a page may stand closer than their heights, never into each other: slice by
    // slice the ink of the lower one starts under the ink of the upper one, and a point on the
    // lower one's first staff finds the lower one.
    for (int p = 0; p < impl->pageCount(); ++p) {
        const PageEntry& page = impl->pages()[size_t(p)];
        int heights = 0;
        for (int i = page.firstSystem; i <= page.lastSystem; ++i) {
            heights += systems[size_t(i)]->size().height();
            if (i == page.firstSystem)
                continue;
            const QRect upperRect = impl->systemRectInPage(i - 1);
            const QRect lowerRect = impl->systemRectInPage(i);
            const auto upper = systems[size_t(i - 1)]->inkOutline(1);
            const auto lower = systems[size_t(i)]->inkOutline(1);
            bool apart = lowerRect.top() > upperRect.top();
            for (size_t x = 0; x < lower.top.size() && apart; ++x) {
                const int pageX = int(x) + lowerRect.left() - upperRect.left();
                if (lower.top[x] != INT_MAX && pageX >= 0 && pageX < int(upper.bottom.size()) &&
                    upper.bottom[size_t(pageX)] != INT_MIN)
                    apart = upperRect.top() + upper.bottom[size_t(pageX)] <
                            lowerRect.top() + lower.top[x];
            }
            const QRect lines =
                systems[size_t(i)]->staffLinesRect(systems[size_t(i)]->firstStaff());
            const QPoint onLines =
                impl->systemRect(i).topLeft() + lines.center() - impl->viewportPosition();
            if (!apart || impl->systemAt(onLines.x(), onLines.y()) != systems[size_t(i)])
                layout.overlaps << QStringLiteral("systems %1/%2").arg(i).arg(i + 1);
        }
        layout.tallestPageOfSystems = std::max(layout.tallestPageOfSystems, heights);
    }
    if (layout.fewestBars == 1 << 30)
        layout.fewestBars = 0;
    return layout;
}

std::unique_ptr<kv::Score> readGenerated(const QByteArray& xml, QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("score.musicxml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return nullptr;
    file.close();
    QString error;
    return readScoreFile(path, &error);
}

struct DensityCase
{
    const char* name;
    std::vector<PartShape> parts;
    int bars;
    // A standard engraving of the same music on A4: at least so many bars in every system
    // but the last, and at least so many systems on the fullest page.
    int barsPerSystem;
    int systemsPerPage;
    // The bars of the first system, which also holds the names of the parts.
    int firstSystemBars;
};

// The first system drawn: the widest reach of its names to the left of the system, and the
// indentation they stand in.
struct FirstSystemNames
{
    double reach = 0.0;
    int indent = 0;
    // The narrowest indentation, also without names.
    int minimum = 0;
    int names = 0;
};

FirstSystemNames firstSystemNames(kv::Score& score)
{
    FirstSystemNames found;
    KVRendererStylesheet style;
    ScorePages pages(score, &style, PageDisplay, 1.0f);
    pages.paintPage(0);
    KVRendererImpl* impl = RendererProbe::core(pages.renderer());
    const KVScoreSystem& first = *impl->systems().front();
    found.indent = impl->firstSystemIndent();
    found.minimum = KVScoreSystem::MinimumIndentSpaces * impl->spaceSize();
    for (int s = first.firstStaff(); s <= first.lastStaff(); ++s) {
        const QRectF name = first.staffLayout(s).nameRect;
        if (name.isEmpty())
            continue;
        ++found.names;
        found.reach = std::max(found.reach, -name.left());
    }
    return found;
}

TEST(PageDensity, GeneratedScoresHoldTheBarsAndSystemsOfAStandardEngraving)
{
    const DensityCase cases[] = {
        {"two voices of sixteenths on a grand staff", {{2, 16, true, false}}, 12, 2, 4, 2},
        {"four staves of quarters", {{1, 4}, {1, 4}, {1, 4}, {1, 4}}, 24, 5, 3, 5},
        {"six staves with one lyric line",
         {{1, 4, false, true}, {1, 4}, {1, 4}, {1, 4}, {1, 4}, {1, 4}},
         24,
         4,
         2,
         5},
        {"a named chorus with lyrics over a piano",
         {{1, 4, false, true, "la", false, false, "Soprano I"},
          {1, 4, false, true, "la", false, false, "Soprano II"},
          {1, 4, false, true, "la", false, false, "Alto I"},
          {1, 4, false, true, "la", false, false, "Alto II"},
          {2, 8, false, false, "la", false, false, "Piano"}},
         24,
         4,
         2,
         4},
    };
    for (const DensityCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::unique_ptr<kv::Score> score = readGenerated(musicXml(c.parts, c.bars), dir);
        ASSERT_TRUE(score);
        const PageLayout layout = layOut(*score);
        EXPECT_GE(layout.fewestBars, c.barsPerSystem) << layout.systems << " systems";
        EXPECT_GE(layout.mostSystemsOnAPage, c.systemsPerPage) << layout.pages << " pages";
        ASSERT_FALSE(layout.systemList.empty());
        const PageLayout::System& first = layout.systemList.front();
        EXPECT_GE(first.lastBar - first.firstBar + 1, c.firstSystemBars);
        EXPECT_TRUE(layout.overlaps.isEmpty()) << layout.overlaps.join(", ").toStdString();
        // The names stand in the first system's indentation, which is hardly wider than they
        // need.
        const FirstSystemNames names = firstSystemNames(*score);
        EXPECT_GT(names.names, 0);
        EXPECT_LE(names.reach, names.indent);
        EXPECT_LE(names.indent, std::max(names.reach + 1, double(names.minimum)));
    }
}

TEST(PageDensity, SystemsStandAsCloseUnderEachOtherAsTheirInkAllows)
{
    // Four staves whose first one reaches far up at the start of every bar and whose last one
    // far down after its middle: the systems' rectangles take the room of both, yet the systems of
    // a page nest into each other, so that a page holds more systems than their heights add up to.
    std::vector<PartShape> parts(4, PartShape{1, 16});
    parts.front().highStart = true;
    parts.back().lowMiddle = true;
    QTemporaryDir dir;
    const std::unique_ptr<kv::Score> score = readGenerated(musicXml(parts, 40), dir);
    ASSERT_TRUE(score);
    const PageLayout layout = layOut(*score);
    EXPECT_GT(layout.tallestPageOfSystems, layout.contentHeight);
    EXPECT_GE(layout.mostSystemsOnAPage, 2);
    EXPECT_TRUE(layout.overlaps.isEmpty()) << layout.overlaps.join(", ").toStdString();
}

TEST(PageDensity, SyllablesKeepApartWithoutWideningTheBeatsOfOtherStaves)
{
    // A song: quarters with long words over a piano's eighths. Each word keeps clear of the
    // next, and the eighths between them take no room for a word under another staff.
    const char* const word = "prayer,";
    const std::vector<PartShape> parts = {{1, 4, false, true, word}, {2, 8}};
    QTemporaryDir dir;
    const std::unique_ptr<kv::Score> score = readGenerated(musicXml(parts, 12), dir);
    ASSERT_TRUE(score);
    const PageLayout layout = layOut(*score);
    EXPECT_GE(layout.fewestBars, 3) << layout.systems << " systems";
    EXPECT_TRUE(layout.overlaps.isEmpty()) << layout.overlaps.join(", ").toStdString();

    KVRendererStylesheet style;
    ScorePages pages(*score, &style, PageDisplay, 1.0f);
    KVRendererImpl* impl = RendererProbe::core(pages.renderer());
    const int wordWidth = int(impl->textRect(Lyric, 1.0f, QString::fromUtf8(word)).width());
    for (const auto& system : impl->systems()) {
        for (int bar = system->firstBar(); bar <= system->lastBar(); ++bar) {
            for (int quarter = 1; quarter < 4; ++quarter)
                EXPECT_GT(system->offsetX(bar, utils::rational(quarter)) -
                              system->offsetX(bar, utils::rational(quarter - 1)),
                          wordWidth)
                    << "bar " << bar + 1 << " quarter " << quarter + 1;
        }
    }
}

TEST(PageDensity, ASystemTallerThanThePageIsCutBetweenStavesNotIntoBarsPerPage)
{
    // Forty staves of quarters do not fit on one page: each piece keeps every bar of its system
    // and takes the staves that fit.
    std::vector<PartShape> parts(40, PartShape{1, 4});
    QTemporaryDir dir;
    const std::unique_ptr<kv::Score> score = readGenerated(musicXml(parts, 10), dir);
    ASSERT_TRUE(score);
    const PageLayout layout = layOut(*score);
    ASSERT_GE(layout.systems, 2);
    std::map<std::pair<int, int>, int> staves;
    for (const PageLayout::System& s : layout.systemList) {
        EXPECT_GE(s.lastBar - s.firstBar + 1, 4) << "bars " << s.firstBar << "-" << s.lastBar;
        EXPECT_LE(s.height, layout.contentHeight);
        staves[{s.firstBar, s.lastBar}] += s.lastStaff - s.firstStaff + 1;
    }
    // Every bar range is shown on all forty staves, over its pieces.
    for (const auto& [range, count] : staves)
        EXPECT_EQ(count, 40) << "bars " << range.first << "-" << range.second;
    EXPECT_LE(layout.pages, int(layout.systems));
    EXPECT_TRUE(layout.overlaps.isEmpty()) << layout.overlaps.join(", ").toStdString();
}

// The page counts of a standard engraver (Verovio, A4, automatic breaks), from pages.tsv.
std::map<QString, int> referencePages(const QString& dir)
{
    std::map<QString, int> pages;
    QFile file(dir + "/pages.tsv");
    if (!file.open(QIODevice::ReadOnly))
        return pages;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split('\t');
        bool ok = false;
        const int count = fields.value(1).toInt(&ok);
        if (ok && count > 0)
            pages[fields[0]] = count;
    }
    return pages;
}

void writePages(kv::Score& score, const QString& outDir)
{
    KVRendererStylesheet style;
    ScorePages pages(score, &style, PageDisplay, 0.5f);
    QDir().mkpath(outDir);
    for (int p = 0; p < pages.pageCount(); ++p)
        pages.paintPage(p).save(
            QDir(outDir).filePath(QStringLiteral("page-%1.png").arg(p + 1, 3, 10, QChar('0'))));
}

TEST(PageDensity, RealScoresTakeAtMostTwiceTheStandardEngravingsPages)
{
    const QString dir = qEnvironmentVariable("PLENORA_CORPUS_DIR") + "/real-scores";
    const std::map<QString, int> reference = referencePages(dir);
    if (reference.empty())
        GTEST_SKIP() << "no real scores";
    // The pages of these are written when the test fails.
    const QStringList pictured = {"schubert_Lindenbaum.xml", "beethoven_opus18no1_movement2.mxl",
                                  "joplin_maple_leaf_rag.mxl", "johnson_j_r_lift_every_voice.mxl",
                                  "liliuokalani_aloha_oe.mxl"};
    // render-score sets a score with the catalogue's values; the player shows a MusicXML score
    // with its default style, the built-in Classic one, which sets it as densely.
    const std::unique_ptr<KVRendererStylesheet> playersStyle =
        KVRendererStylesheet::load(QStringLiteral(":/styles/Classic Style.kvs"));
    ASSERT_TRUE(playersStyle);
    int ours = 0;
    int theirs = 0;
    int inThePlayer = 0;
    bool failed = false;
    for (const auto& [name, count] : reference) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        const std::unique_ptr<kv::Score> score = readScoreFile(dir + "/" + name, &error);
        ASSERT_TRUE(score) << error.toStdString();
        const PageLayout layout = layOut(*score);
        const int playersPages = layOut(*score, *playersStyle).pages;
        std::printf("%-40s %3d pages, %3d in the player (standard engraving %d)\n",
                    qPrintable(name), layout.pages, playersPages, count);
        ours += layout.pages;
        inThePlayer += playersPages;
        theirs += count;
        EXPECT_LE(layout.pages, 2 * count);
        EXPECT_TRUE(layout.overlaps.isEmpty()) << layout.overlaps.join(", ").toStdString();
        failed = failed || layout.pages > 2 * count || !layout.overlaps.isEmpty();
    }
    std::printf("total %d pages, %d in the player (standard engraving %d)\n", ours, inThePlayer,
                theirs);
    // In all, at most 1.3 times a standard engraving's pages; the player's pages no more.
    EXPECT_LE(ours * 10, theirs * 13);
    EXPECT_LE(inThePlayer, ours);
    failed = failed || ours * 10 > theirs * 13;
    if (failed) {
        const QString out = QDir::current().filePath(QStringLiteral("page-density-failure"));
        for (const QString& name : pictured) {
            QString error;
            if (const std::unique_ptr<kv::Score> score = readScoreFile(dir + "/" + name, &error))
                writePages(*score, out + "/" + QFileInfo(name).completeBaseName());
        }
        std::printf("pages written to %s\n", qPrintable(out));
    }
}

} // namespace
