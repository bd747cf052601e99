// Every head a notation staff places is drawn on the page, in its own glyph, where it was
// placed: two voices in unison show one head only when their heads are alike, and then the head
// one of them draws stands for both. Checked on the recorded display lists of small built scores
// and of every score of the shared corpus (PLENORA_CORPUS_DIR/real-scores and
// musicxml-testsuite, skipped without them).

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvglyphcache.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/staves/kvstandardnotationrenderer.h"
#include "scorefile.h"
#include "scorepages.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A glyph drawn on a page: its id and its pixmap's top-left corner in page pixels.
struct DrawnGlyph
{
    int glyph;
    QPointF corner;
};

// A placed head: the note's bar and voice, its glyph and its rectangle in page pixels; the
// note's pitch and the y of its staff's top line on the page, and the lines its written pitch
// may stand on (empty when not checked: drums, harmonics, another clef).
struct PlacedHead
{
    int bar;
    int voice;
    int line;
    int glyph;
    QRectF rect;
    int pitch = -1;
    double staffTop = 0.0;
    std::vector<int> expectedLines;
    bool grace = false;
    bool headless = false; // written without a head: placed, and not drawn
};

struct PageHeads
{
    std::vector<DrawnGlyph> drawn;
    std::vector<PlacedHead> placed;
    QStringList fewer;
    double space = 0.0;
};

// The diatonic number (octave x 7 + step, C0 = 0) of a clef's top staff line; -1 for a clef
// without pitches.
int topLineDiatonic(int clef)
{
    switch (clef) {
    case kv::Bar::Treble:
        return 38; // F5
    case kv::Bar::Bass:
        return 26; // A3
    case kv::Bar::Alto:
        return 32; // G4
    case kv::Bar::Tenor:
        return 30; // E4
    case kv::Bar::TrebleOctaveDown:
        return 31; // F4
    case kv::Bar::BassOctaveDown:
        return 19; // A2
    case kv::Bar::BaritoneF:
    case kv::Bar::BaritoneC:
        return 28; // C4
    case kv::Bar::French:
        return 40; // A5
    case kv::Bar::MezzoSoprano:
        return 34; // B4
    case kv::Bar::Soprano:
        return 36; // D5
    case kv::Bar::TrebleOctaveUp:
        return 45; // F6
    case kv::Bar::BassOctaveUp:
        return 33; // A4
    default:
        return -1;
    }
}

// The staff lines (half spaces below the top line) a pitched note's written pitch stands on in
// its clef and octave lines, worked out here from the model's values: the spelling the score
// gives when it names the written pitch, else the one letter of a natural note or either letter
// of an altered one.
std::vector<int> expectedLines(const kv::Note& note)
{
    const kv::Bar* bar = note.bar();
    const kv::Beat* beat = note.parentBeat();
    if (!bar || (note.type() & 0xc00) != 0 || note.isHarmonic() || note.pitch() < 0)
        return {};
    const int top = topLineDiatonic(bar->clefAt(beat->drawingOffset()));
    if (top < 0)
        return {};
    static const int pitchClass[] = {0, 2, 4, 5, 7, 9, 11};
    const int written = bar->displayedPitch(note.pitch());
    const int octaveShift = bar->ottavia() + beat->ottavia();
    // The line of the letter step with alteration alter that names the written pitch.
    const auto lineOf = [&](int step, int alter) {
        const int octave = (written - alter - pitchClass[step]) / 12 - 1 + octaveShift;
        return top - (octave * 7 + step);
    };
    const kv::Note::Spelling& spelled = note.spelling();
    const int alter = spelled.accidental - kv::Natural + spelled.beyond;
    if (spelled.step >= 0 && ((written - alter - pitchClass[spelled.step]) % 12 + 12) % 12 == 0)
        return {lineOf(spelled.step, alter)};
    // The letters that name it with no alteration, or else with a sharp or a flat.
    std::vector<int> lines;
    for (const int a : {0, 1, -1}) {
        for (int step = 0; step < 7; ++step) {
            if (((written - a - pitchClass[step]) % 12 + 12) % 12 == 0)
                lines.push_back(lineOf(step, a));
        }
        if (a == 0 && !lines.empty())
            break;
    }
    return lines;
}

// The glyphs a page draws, named by the pixmaps of the renderer's glyph cache.
std::vector<DrawnGlyph> drawnGlyphs(const RecordingPaintDevice& device, KVGlyphCache& glyphs)
{
    QHash<qint64, int> ids;
    for (const auto& [scale, id] : glyphs.loadedGlyphs()) {
        for (bool grayed : {false, true}) {
            if (const QPixmap* pixmap = glyphs.glyphPixmap(scale, id, grayed))
                ids.insert(pixmap->cacheKey(), id);
        }
    }
    std::vector<DrawnGlyph> drawn;
    for (const RecordedCall& call : device.calls()) {
        const auto id = ids.constFind(call.pixmapKey);
        if (call.kind == RecordedCall::Pixmap && id != ids.constEnd())
            drawn.push_back({*id, call.rect.topLeft()});
    }
    return drawn;
}

// The heads the notation staves of a page's systems placed at the offsets the systems draw,
// into page; a beat whose record holds fewer heads than the beat has notes goes to fewer.
void placedHeads(KVRendererImpl& impl, int pageIndex, PageHeads& page)
{
    const PageEntry& entry = impl.pages()[size_t(pageIndex)];
    for (int i = entry.firstSystem; i <= entry.lastSystem; ++i) {
        const KVScoreSystem& system = *impl.systems()[size_t(i)];
        const QPointF origin = impl.systemRectInPage(i).topLeft();
        // The top line of each notation staff of the system, by track and staff.
        std::map<std::pair<int, int>, double> staffTops;
        for (int k = 0; k < int(system.staves().size()); ++k) {
            const StaffViewEntry& shown = system.staves()[k];
            if (shown.trackViewType == 1)
                staffTops[{shown.trackIndex, shown.staffIndex}] =
                    origin.y() + system.staffLinesRect(system.firstStaff() + k).top();
        }
        for (KVStaffRenderer* staff : system.staffRenderers()) {
            const auto* notation = dynamic_cast<const KVStandardNotationRenderer*>(staff);
            if (!notation)
                continue;
            page.space = notation->lineSpacing();
            for (const auto& barEntry : notation->barEntries()) {
                const int bar = barEntry->bar->index();
                if (bar < system.firstBar() || bar > system.lastBar() ||
                    barEntry->bar->isSimileBar() || system.isBarCollapsed(bar))
                    continue;
                const auto top = staffTops.find(
                    {barEntry->bar->parentTrack()->index(), barEntry->bar->staffIndex()});
                for (const auto& [offset, beats] : barEntry->beatsByOffset) {
                    for (int v = 0; v < 4 && system.hasDrawingOffset(bar, offset); ++v) {
                        const kv::Beat* beat = beats[size_t(v)];
                        if (!beat)
                            continue;
                        const NotationBeatLayout& r = notation->layoutAt(barEntry->bar, v, offset);
                        const int fallback = KVStandardNotationRenderer::layoutGlyph(r);
                        const int heads = int(r.lines.size() + r.backLines.size());
                        const std::vector<kv::Note*> notes = beat->notes();
                        const int shown =
                            int(std::count_if(notes.begin(), notes.end(),
                                              [](const kv::Note* n) { return !n->isHidden(); }));
                        if (!r.isRest() && heads < shown)
                            page.fewer << QStringLiteral("bar %1 voice %2: %3 heads for %4 notes")
                                              .arg(bar + 1)
                                              .arg(v + 1)
                                              .arg(heads)
                                              .arg(shown);
                        const auto head = [&](int line, int glyph, const QRectF& rect,
                                              const kv::Note* note) {
                            PlacedHead placed{bar, v, line, glyph, rect.translated(origin)};
                            placed.grace = r.graceType != 0;
                            placed.headless = note && note->headShape() == kv::Note::NoHead;
                            if (note && top != staffTops.end()) {
                                placed.pitch = note->pitch();
                                placed.staffTop = top->second;
                                placed.expectedLines = expectedLines(*note);
                            }
                            page.placed.push_back(placed);
                        };
                        for (int line : r.isRest() ? std::set<int>() : r.lines) {
                            const kv::Note* front = r.frontNotes.value(line);
                            head(line, r.frontGlyphs.value(line, fallback),
                                 r.frontHeadRects.value(line), front);
                            if (r.backLines.count(line))
                                head(line, r.backGlyphs.value(line, fallback),
                                     r.backHeadRects.value(line), r.backNotes.value(line, nullptr));
                        }
                    }
                }
            }
        }
    }
}

// Every page of a score as render-score paints it: the glyphs drawn and the heads placed.
std::vector<PageHeads> headsOfPages(kv::Score& score)
{
    std::vector<PageHeads> result;
    KVRendererStylesheet stylesheet;
    ScorePages pages(score, &stylesheet, PageDisplay, 1.0f);
    KVRendererImpl& impl = *RendererProbe::core(pages.renderer());
    impl.setSystemImagesEnabled(false);
    for (int page = 0; page < pages.pageCount(); ++page) {
        RecordingPaintDevice device(pages.pageSize(page).expandedTo(QSize(1, 1)));
        pages.paintPage(page, &device);
        PageHeads& heads = result.emplace_back();
        heads.drawn = drawnGlyphs(device, impl.glyphCache());
        placedHeads(impl, page, heads);
    }
    return result;
}

// A head is drawn when a glyph of its id has its corner at the rectangle's: within two pixels
// and a half across (a head drawn from the stem on its right lands up to two pixels off its
// rectangle) and a pixel and a half down (half a staff space is three). A head shared with
// another voice is that voice's glyph at the same place.
bool isDrawn(const PlacedHead& head, const std::vector<DrawnGlyph>& drawn)
{
    return std::any_of(drawn.begin(), drawn.end(), [&](const DrawnGlyph& g) {
        return g.glyph == head.glyph && std::abs(g.corner.x() - head.rect.left()) <= 2.5 &&
               std::abs(g.corner.y() - head.rect.top()) <= 1.5;
    });
}

// A head stands on a line its written pitch names, centred on that line of its staff within a
// pixel and a half.
bool isOnItsLine(const PlacedHead& head, double space)
{
    if (head.expectedLines.empty())
        return true;
    if (std::find(head.expectedLines.begin(), head.expectedLines.end(), head.line) ==
        head.expectedLines.end())
        return false;
    // A grace head is smaller than its line's room and hangs from it.
    return head.grace ||
           std::abs(head.rect.center().y() - (head.staffTop + head.line * space / 2.0)) <= 1.5;
}

// Two heads of different pitches a second apart or on one line that stand in one column: they
// cover each other across by more than a pixel and a half. (Heads a third apart may share a
// column even where a tall head shape reaches into the other's.)
bool overlap(const PlacedHead& a, const PlacedHead& b)
{
    if (a.pitch < 0 || b.pitch < 0 || a.pitch == b.pitch || a.staffTop != b.staffTop ||
        std::abs(a.line - b.line) > 1)
        return false;
    const double across =
        std::min(a.rect.right(), b.rect.right()) - std::max(a.rect.left(), b.rect.left());
    return across > 1.5;
}

QString describe(const QString& name, const PlacedHead& head)
{
    return QStringLiteral("%1 bar %2 voice %3 line %4 glyph %5")
        .arg(name)
        .arg(head.bar + 1)
        .arg(head.voice + 1)
        .arg(head.line)
        .arg(head.glyph);
}

// Every placed head that no glyph draws ("name bar B voice V line L glyph G") and every head
// written as none that one draws, every beat with
// fewer heads than notes shown ("name bar B voice V: H heads for N notes"), every head off the
// line its pitch names ("... off its line, expected E") and every two heads of different pitches
// drawn over each other ("... over ...").
QStringList missingHeads(const QString& name, kv::Score& score, int& linesChecked)
{
    QStringList missing;
    for (const PageHeads& page : headsOfPages(score)) {
        for (const PlacedHead& head : page.placed) {
            linesChecked += head.expectedLines.empty() ? 0 : 1;
            if (isDrawn(head, page.drawn) == head.headless)
                missing << describe(name, head) +
                               (head.headless ? QStringLiteral(" drawn, written without a head")
                                              : QString());
            if (!isOnItsLine(head, page.space)) {
                QStringList expected;
                for (int line : head.expectedLines)
                    expected << QString::number(line);
                missing << describe(name, head) + QStringLiteral(" off its line, expected ") +
                               expected.join(QLatin1Char('/'));
            }
        }
        for (size_t i = 0; i < page.placed.size(); ++i) {
            for (size_t j = i + 1; j < page.placed.size(); ++j) {
                const PlacedHead& a = page.placed[i];
                const PlacedHead& b = page.placed[j];
                if (a.bar == b.bar && overlap(a, b))
                    missing << describe(name, a) + QStringLiteral(" over ") + describe({}, b);
            }
        }
        for (const QString& beat : page.fewer)
            missing << name + QLatin1Char(' ') + beat;
    }
    return missing;
}

} // namespace

// One bar of one staff: voices in unison on G4 (voices 0 and 1 stem up with three voices,
// the last voice stem down). Like heads (same glyph, dots and side column) share one head,
// unless their stems point the same way and their values differ (one stem would show both);
// unlike ones stand side by side. Every head is drawn either way.
TEST(NoteHeads, VoicesInUnisonShareALikeHeadAndStandBesideAnUnlikeOne)
{
    const struct
    {
        const char* voices[3];
        size_t heads; // distinct head places on G4
    } cases[] = {
        {{"4@67", "8@67"}, 1},             // a quarter over an eighth
        {{"8@67", "4@67"}, 1},             // an eighth over a quarter
        {{"16@67", "4@67"}, 1},            // black heads of any value
        {{"4@67", "4@67"}, 1},             // two quarters
        {{"2@67", "2@67"}, 1},             // two halves
        {{"2@67", "4@67"}, 2},             // a half over a quarter
        {{"4@67", "2@67"}, 2},             // a quarter over a half
        {{"4.@67", "8@67"}, 2},            // one of them dotted
        {{"4.@67", "4.@67"}, 1},           // both dotted alike
        {{"4@72,74,67", "4@67"}, 2},       // the upper chord has a second, the lower not
        {{"4@67", "4@67,62,60"}, 2},       // the lower chord has a second, the upper not
        {{"4@72,74,67", "4@67,62,60"}, 1}, // both have one
        {{"4@67", "4@67", "8@67"}, 1},     // three voices, the lowest the shortest
        {{"2@67", "4@67", "4@67"}, 2},     // three voices, the highest a half
        {{"4@67", "8@67", "8@67"}, 2},     // three voices, the two upper ones unlike values
        {{"16@67", "4@67", "2@55"}, 2},    // two stems up of unlike values, no stem down
    };
    constexpr int G4 = 6; // the second line from the bottom of a treble staff
    for (const auto& c : cases) {
        std::string label;
        testsupport::ScoreBuilder builder;
        builder.bars(1).track("piano");
        for (int v = 0; v < 3 && c.voices[v]; ++v) {
            builder.at(0, v).beats(c.voices[v]);
            label += std::string(v ? " | " : "") + c.voices[v];
        }
        SCOPED_TRACE(label);
        const std::unique_ptr<kv::Score> score = builder.build();
        const std::vector<PageHeads> pages = headsOfPages(*score);
        ASSERT_EQ(pages.size(), 1u);
        const PageHeads& page = pages.front();
        std::vector<QRectF> places;
        for (const PlacedHead& head : page.placed) {
            EXPECT_TRUE(isDrawn(head, page.drawn))
                << "voice " << head.voice << " line " << head.line;
            const auto same = [&](const QRectF& r) {
                return std::abs(r.left() - head.rect.left()) <= 1.5;
            };
            if (head.line == G4 && std::none_of(places.begin(), places.end(), same))
                places.push_back(head.rect);
        }
        EXPECT_EQ(places.size(), c.heads);
    }
}

// Cue notes are drawn with grace-size heads unless written full size; a note printed without
// its dots shows none, and lyrics show as the file prints them, also under a note it hides.
TEST(NoteHeads, CueHeadsDotsAndLyricsAreDrawnAsTheFilePrintsThem)
{
    // A note: what goes inside <note> before the pitch and after the type, and its attributes.
    const auto pitched = [](const char* step, int octave, int duration, const char* type,
                            const QString& before = {}, const QString& after = {},
                            const QString& attributes = {}) {
        return QStringLiteral("<note%1>%2<pitch><step>%3</step><octave>%4</octave></pitch>"
                              "<duration>%5</duration><type>%6</type>%7</note>")
            .arg(attributes, before, QLatin1String(step), QString::number(octave),
                 QString::number(duration), QLatin1String(type), after);
    };
    const QString cue = QStringLiteral("<cue/>");
    const QString chord = QStringLiteral("<chord/>");
    const QString dot = QStringLiteral("<dot/>");
    const auto lyric = [](const char* text) {
        return QStringLiteral("<lyric number=\"1\"><text>%1</text></lyric>")
            .arg(QLatin1String(text));
    };
    const QString measures[] = {
        pitched("C", 5, 1, "quarter", cue) + pitched("D", 5, 1, "quarter", cue) +
            pitched("E", 5, 1, "quarter", cue) + pitched("F", 5, 1, "quarter", cue),
        QStringLiteral("<note><cue/><pitch><step>G</step><octave>4</octave></pitch><duration>4"
                       "</duration><type size=\"full\">whole</type></note>"),
        pitched("D", 5, 3, "half", {}, dot) +
            pitched("F", 5, 3, "half", chord, dot, QStringLiteral(" print-dot=\"no\"")) +
            pitched("A", 5, 3, "half", chord, dot) +
            QStringLiteral("<note><rest/><duration>1</duration><type>quarter</type></note>"),
        pitched("A", 4, 1, "quarter", {}, lyric("Ay")) +
            pitched("A", 4, 1, "quarter", {}, lyric("Dee"), QStringLiteral(" print-lyric=\"no\"")) +
            pitched("A", 4, 1, "quarter", {}, lyric("Ee"), QStringLiteral(" print-object=\"no\"")) +
            pitched("A", 4, 1, "quarter", {}, lyric("Aitch"),
                    QStringLiteral(" print-object=\"no\" print-lyric=\"yes\"")),
    };
    QString body;
    for (int m = 0; m < int(std::size(measures)); ++m)
        body += QStringLiteral("<measure number=\"%1\">%2%3</measure>")
                    .arg(m + 1)
                    .arg(m == 0 ? QStringLiteral("<attributes><divisions>1</divisions><time>"
                                                 "<beats>4</beats><beat-type>4</beat-type></time>"
                                                 "<clef><sign>G</sign><line>2</line></clef>"
                                                 "</attributes>")
                                : QString(),
                         measures[m]);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cues.musicxml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>"
                              "<score-part id=\"P1\"><part-name>P1</part-name></score-part>"
                              "</part-list><part id=\"P1\">%1</part></score-partwise>")
                   .arg(body)
                   .toUtf8());
    file.close();
    QString error;
    const std::unique_ptr<kv::Score> score = readScoreFile(path, &error);
    ASSERT_TRUE(score) << error.toStdString();

    KVRendererStylesheet stylesheet;
    ScorePages pages(*score, &stylesheet, PageDisplay, 1.0f);
    KVRendererImpl& impl = *RendererProbe::core(pages.renderer());
    impl.setSystemImagesEnabled(false);
    ASSERT_EQ(pages.pageCount(), 1);
    RecordingPaintDevice device(pages.pageSize(0).expandedTo(QSize(1, 1)));
    pages.paintPage(0, &device);
    std::map<int, int> glyphs;
    for (const DrawnGlyph& g : drawnGlyphs(device, impl.glyphCache()))
        ++glyphs[g.glyph];
    EXPECT_EQ(glyphs[Glyph::quarterGrace], 4);
    EXPECT_EQ(glyphs[Glyph::whole], 1);
    EXPECT_EQ(glyphs[Glyph::quarter], 2);
    EXPECT_EQ(glyphs[Glyph::half], 3);
    EXPECT_EQ(glyphs[Glyph::augmentationDot], 2);
    const QStringList texts = device.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ay")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Aitch")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Dee")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Ee")));
}

TEST(NoteHeads, EveryPlacedHeadIsDrawnOnThePagesOfTheCorpus)
{
    const QString root = qEnvironmentVariable("PLENORA_CORPUS_DIR");
    QStringList files;
    for (const char* folder : {"real-scores", "musicxml-testsuite"}) {
        const QDir dir(root + QLatin1Char('/') + QLatin1String(folder));
        for (const QString& name :
             dir.entryList({"*.xml", "*.mxl", "*.musicxml"}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    if (root.isEmpty() || files.isEmpty())
        GTEST_SKIP() << "no corpus";
    QElapsedTimer timer;
    timer.start();
    QStringList missing;
    int linesChecked = 0;
    for (const QString& path : files) {
        QString error;
        const std::unique_ptr<kv::Score> score = readScoreFile(path, &error);
        if (!score)
            continue; // reading is the importers' tests' business
        missing << missingHeads(QFileInfo(path).fileName(), *score, linesChecked);
    }
    std::printf("%d files checked in %lld ms, %d heads on the lines their pitches name\n",
                int(files.size()), static_cast<long long>(timer.elapsed()), linesChecked);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " heads not drawn:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}
