/*
 * Tests the instrument view in its three forms (piano, fretboard, list of unpitched sounds) and
 * the geometry functions that place its keys, frets, capo bars and columns. The note tests choose
 * a picture, add or remove notes, and read back the note lists and the count of refresh signals.
 * The geometry tests compare pure results with fixed coordinates. The paint tests render the view
 * into a transparent image and probe single pixels, using the same geometry functions to find
 * where a marker must be. A picture has to be chosen before notes are added, since notes for
 * another form are ignored and a change of form empties the lists.
 */
#include "widgets/keyboard.h"
#include "widgets/keyboardgeometry.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>

using namespace KeyboardGeometry;

// Readable failures for the geometry types.
void PrintTo(const QLineF& l, std::ostream* os)
{
    *os << "(" << l.x1() << ", " << l.y1() << ") - (" << l.x2() << ", " << l.y2() << ")";
}

// Like the one above, this stands outside the unnamed namespace: GoogleTest finds PrintTo through
// the namespace of its argument, and that lookup would not reach into the unnamed one.
void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << " " << r.width() << " x " << r.height() << ")";
}

namespace {

// Only told apart from none by the view.
const kv::Track* const kTrack = reinterpret_cast<const kv::Track*>(&kTrack);
const QColor kYellow(0xfd, 0xc7, 0x27);
const QColor kBlue(0x67, 0x91, 0xb9);

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the file does
// not open, the caller gets empty bytes and the test is already marked as failed.
QByteArray musicFont()
{
    QFile file(QStringLiteral(":/renderer/resources/notes.svg"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Set the view up first: without a size, the view is resized to the size hint of its present
// picture. A default QSize is invalid and so stands for that natural size. The image starts
// transparent, so a pixel the view leaves alone keeps alpha 0, which several tests check. The new
// size stays on the widget until the next call.
QImage paint(Keyboard& keyboard, QSize size = QSize())
{
    keyboard.resize(size.isValid() ? size : keyboard.sizeHint());
    QImage image(keyboard.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only what the view paints itself, without the window background.
    keyboard.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Writes a picture for a person to look at beside the test's build folder.
void keepPicture(const QImage& image, const QString& name)
{
    // Without the variable nothing is written, so the tests need no writable folder. With it, a
    // picture that cannot be saved fails the test.
    const QString dir = qEnvironmentVariable("PLENORA_ARTIFACT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name)));
}

// Colours within a small tolerance per channel (antialiasing, text edges).
::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 24)
{
    // Alpha is not compared, so a fully transparent pixel counts as black here. Checks for
    // unpainted areas therefore look at the alpha or the whole colour instead.
    const bool ok = qAbs(actual.red() - expected.red()) <= tolerance &&
                    qAbs(actual.green() - expected.green()) <= tolerance &&
                    qAbs(actual.blue() - expected.blue()) <= tolerance;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << qPrintable(actual.name()) << " is not near " << qPrintable(expected.name());
}

// The variation id and the variation number are separate: the id is what a note is matched by, the
// number is what tells the variations apart in the results. An empty glyph name is left for the
// view to fill in.
UnpitchedEntry entry(int element, const char* name, int position, int variation, int number,
                     const char* glyph = "")
{
    UnpitchedEntry e;
    e.elementId = element;
    e.elementName = QString::fromUtf8(name);
    e.staffPosition = position;
    e.variationId = variation;
    e.variationName = QStringLiteral("Hit");
    e.variationNumber = number;
    e.glyphName = QString::fromUtf8(glyph);
    return e;
}

// Out of order on purpose: the cowbell comes first and the second snare variation before the
// first, so a kit that was merely copied would fail the sorting test.
std::vector<UnpitchedEntry> smallKit()
{
    return {entry(56, "Cowbell", 1, 0, 1),
            entry(36, "Kick drum", 7, 0, 1),
            entry(42, "Hi-hat closed", -1, 0, 1, "cross"),
            entry(38, "Snare", 3, 1, 2),
            entry(38, "Snare", 3, 0, 1),
            entry(49, "Crash cymbal", -3, 0, 1, "cross"),
            entry(57, "Cowbell high", -2, 0, 1),
            entry(50, "High tom", 1, 0, 1)};
}

// The number is part of the text because both snares have the same name.
std::vector<QString> names(const std::vector<UnpitchedEntry>& entries)
{
    std::vector<QString> out;
    for (const UnpitchedEntry& e : entries)
        out.push_back(e.elementName + QLatin1Char('/') + QString::number(e.variationNumber));
    return out;
}

TEST(KeyboardPiano, KeysMapToWhiteKeyIndicesAndMarkers)
{
    struct Case
    {
        int midi;
        bool shown;
        int index;
        bool black;
        int markerX;
    };
    // An octave has seven white keys of 12 pixels, and key 12 is the first. Key 60 is four octaves
    // up: index 4 * 7 = 28, marker at 28 * 12 + 4 = 340. A black key takes the index of the white
    // key to its left and a marker 6 pixels further right, so key 70 has index 33 and marker 33 *
    // 12 + 10 = 406.
    const Case cases[] = {
        {60, true, 28, false, 340}, // middle C, under the middle-C mark
        {61, true, 28, true, 346},  // C#: the white key to its left
        {12, true, 0, false, 4},    {13, true, 0, true, 10},    {119, true, 62, false, 748},
        {64, true, 30, false, 364}, {65, true, 31, false, 376}, {70, true, 33, true, 406},
        {11, false, 0, false, 0},   {120, false, 0, false, 0},  {-1, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.midi);
        const auto key = pianoKey(c.midi);
        ASSERT_EQ(key.has_value(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(key->index, c.index);
        EXPECT_EQ(key->black, c.black);
        EXPECT_EQ(pianoMarker(*key).x(), c.markerX);

        Keyboard keyboard;
        keyboard.setPiano();
        keyboard.addPitchedNote(c.midi, kYellow, true);
        // White and black notes are kept in separate lists, because the index alone does not tell
        // them apart: keys 60 and 61 both have 28.
        const auto& notes = c.black ? keyboard.blackKeyNotes() : keyboard.whiteKeyNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].position, c.index);
        EXPECT_TRUE((c.black ? keyboard.whiteKeyNotes() : keyboard.blackKeyNotes()).empty());
    }
    EXPECT_EQ(middleCMark().x(), pianoMarker(*pianoKey(MiddleC)).x());
}

TEST(KeyboardPiano, KeysOutsideTheRangeChangeNothingAndRefreshNothing)
{
    Keyboard keyboard;
    keyboard.setPiano();
    QSignalSpy refreshes(&keyboard, &Keyboard::refresh);
    // The nearest keys beyond either end. Keys 12 and 119 below are the last ones inside, and both
    // are white.
    for (int key : {11, 120}) {
        keyboard.addPitchedNote(key, kYellow, true);
        keyboard.removePitchedNote(key);
    }
    EXPECT_EQ(refreshes.count(), 0);
    EXPECT_TRUE(keyboard.whiteKeyNotes().empty());
    keyboard.addPitchedNote(12, kYellow, true);
    keyboard.addPitchedNote(119, kYellow, true);
    EXPECT_EQ(refreshes.count(), 2);
    EXPECT_EQ(keyboard.whiteKeyNotes().size(), 2u);
}

TEST(KeyboardPiano, TheSameKeyTwiceShowsOneMarkerAndOneRemovalClearsIt)
{
    Keyboard keyboard;
    keyboard.setPiano();
    QSignalSpy refreshes(&keyboard, &Keyboard::refresh);
    keyboard.addPitchedNote(60, kYellow, true);
    keyboard.addPitchedNote(60, kBlue, false);
    ASSERT_EQ(keyboard.whiteKeyNotes().size(), 1u);
    EXPECT_EQ(keyboard.whiteKeyNotes()[0].color, kYellow); // the first stays
    EXPECT_EQ(refreshes.count(), 2);                       // both refresh
    keyboard.addPitchedNote(72, kBlue, false);
    keyboard.removePitchedNote(60);
    ASSERT_EQ(keyboard.whiteKeyNotes().size(), 1u);
    // Key 72 is five octaves above key 12, so its index is 5 * 7 = 35.
    EXPECT_EQ(keyboard.whiteKeyNotes()[0].position, 35);
    keyboard.removePitchedNote(60); // already gone: nothing to erase, still a refresh
    EXPECT_EQ(keyboard.whiteKeyNotes().size(), 1u);
    // Three additions and two removals: each call for a key inside the range refreshes, even when
    // the list stays as it was.
    EXPECT_EQ(refreshes.count(), 5);
}

TEST(KeyboardNotes, OperationsForAnotherPictureChangeNothing)
{
    Keyboard keyboard; // no picture yet
    // One spy watches the whole test, so the zero counts also show that choosing the piano or the
    // fretboard emits no refresh by itself.
    QSignalSpy refreshes(&keyboard, &Keyboard::refresh);
    keyboard.addPitchedNote(60, kYellow, true);
    keyboard.addStrungNote(QStringLiteral("E"), 0, 0, kYellow, true, false);
    keyboard.startUnpitchedNote(38, 0, kYellow);
    EXPECT_EQ(refreshes.count(), 0);

    keyboard.setPiano();
    keyboard.addStrungNote(QStringLiteral("E"), 0, 0, kYellow, true, true);
    keyboard.removeNoteOnString(0);
    keyboard.removeStrungNote(0, 0);
    keyboard.startUnpitchedNote(38, 0, kYellow);
    keyboard.stopUnpitchedNote(38, 0);
    EXPECT_EQ(refreshes.count(), 0);

    // Now the other way round: the fretboard is shown and the piano's operations must do nothing.
    keyboard.setGuitar(kTrack, 6, 0, 0, 0);
    keyboard.addPitchedNote(60, kYellow, true);
    keyboard.removePitchedNote(60);
    EXPECT_EQ(refreshes.count(), 0);
    EXPECT_TRUE(keyboard.whiteKeyNotes().empty());
    EXPECT_TRUE(keyboard.blackKeyNotes().empty());
}

TEST(KeyboardFretboard, ReplaceRemovesTheFirstNoteOnTheStringWhateverItsFret)
{
    Keyboard keyboard;
    keyboard.setGuitar(kTrack, 6, 0, 0, 0);
    keyboard.addStrungNote(QStringLiteral("A"), 1, 0, kYellow, true, false);
    keyboard.addStrungNote(QStringLiteral("C"), 1, 3, kYellow, true, false);
    keyboard.addStrungNote(QStringLiteral("C"), 1, 3, kBlue, false, false); // same string, fret
    keyboard.addStrungNote(QStringLiteral("G"), 0, 3, kYellow, true, false);
    ASSERT_EQ(keyboard.whiteKeyNotes().size(), 4u);

    // The last argument asks for replacement. String 1 holds frets 0, 3 and 3 in the order they
    // were added; the first of them, fret 0, goes, although the new note is at fret 7. The new
    // note is appended at the end and the others keep their order.
    keyboard.addStrungNote(QStringLiteral("E"), 1, 7, kBlue, true, true);
    std::vector<std::pair<int, int>> left;
    for (const KeyboardNote& n : keyboard.whiteKeyNotes())
        left.emplace_back(n.string, n.position);
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{1, 3}, {1, 3}, {0, 3}, {1, 7}}));
    EXPECT_EQ(keyboard.whiteKeyNotes().back().name, QStringLiteral("E"));

    // Two notes share this string and fret, and one call removes just the earlier, yellow one.
    // That is why the first note left at the end is blue.
    keyboard.removeStrungNote(1, 3);
    EXPECT_EQ(keyboard.whiteKeyNotes().size(), 3u);
    keyboard.removeNoteOnString(0);
    ASSERT_EQ(keyboard.whiteKeyNotes().size(), 2u);
    EXPECT_EQ(keyboard.whiteKeyNotes()[0].color, kBlue);
    // The fretboard keeps its notes in the white-key list; the black-key list serves the piano.
    EXPECT_TRUE(keyboard.blackKeyNotes().empty());
}

TEST(KeyboardNotes, PreviewsClearAloneAndAPictureChangeEmptiesTheNotes)
{
    Keyboard keyboard;
    keyboard.setPiano();
    keyboard.addPitchedNote(60, kYellow, true);
    keyboard.addPitchedNote(61, kYellow, false);
    keyboard.addPitchedNote(62, kYellow, false);
    keyboard.addPitchedNote(63, kYellow, true);
    // Notes added with false are the previews. Of the two white and two black keys, one of each is
    // a preview, so one of each remains.
    keyboard.clearPreviewNotes();
    EXPECT_EQ(keyboard.whiteKeyNotes().size(), 1u);
    EXPECT_EQ(keyboard.blackKeyNotes().size(), 1u);
    keyboard.clearNotes();
    EXPECT_TRUE(keyboard.whiteKeyNotes().empty());
    EXPECT_TRUE(keyboard.blackKeyNotes().empty());

    keyboard.addPitchedNote(60, kYellow, true);
    keyboard.setGuitar(kTrack, 6, 0, 0, 0);
    EXPECT_TRUE(keyboard.whiteKeyNotes().empty());
    keyboard.addStrungNote(QStringLiteral("E"), 0, 0, kYellow, true, false);
    keyboard.setPiano();
    EXPECT_TRUE(keyboard.whiteKeyNotes().empty());
}

// Entries go from the highest staff position number to the lowest, that is from the bottom of the
// staff upwards, and equal sounds by variation number. Names with "Cowbell" come after the rest:
// "Cowbell high" at -2 follows the crash at -3, and the plain cowbell is last in spite of its
// position 1.
TEST(KeyboardUnpitched, EntriesSortWithCowbellsLast)
{
    Keyboard keyboard;
    keyboard.setDrumKit(5, smallKit());
    EXPECT_EQ(keyboard.kind(), Keyboard::KindDrumKit);
    EXPECT_EQ(
        names(keyboard.unpitchedEntries()),
        (std::vector<QString>{"Kick drum/1", "Snare/1", "Snare/2", "High tom/1", "Hi-hat closed/1",
                              "Crash cymbal/1", "Cowbell high/1", "Cowbell/1"}));
    // Setting a kit leaves its entries dark, with age -1 for "not sounding", and gives "quarter"
    // to those without a glyph name.
    for (const UnpitchedEntry& e : keyboard.unpitchedEntries()) {
        EXPECT_FALSE(e.active);
        EXPECT_EQ(e.ageMs, -1);
        EXPECT_FALSE(e.glyphName.isEmpty());
    }
    EXPECT_EQ(keyboard.unpitchedEntries()[0].glyphName, QStringLiteral("quarter"));
    EXPECT_EQ(keyboard.unpitchedEntries()[4].glyphName, QStringLiteral("cross"));

    // The order is strict: no entry comes before itself, and "Cowbell" is case-sensitive.
    const UnpitchedEntry snare = entry(38, "Snare", 3, 0, 1);
    EXPECT_FALSE(UnpitchedEntry::lessThan(snare, snare));
    // By position alone, 9 would come before -9. The capital "Cowbell" still goes last, and the
    // lower-case name gets no such treatment.
    EXPECT_TRUE(
        UnpitchedEntry::lessThan(entry(1, "cowbell", -9, 0, 1), entry(2, "Cowbell", 9, 0, 1)));
}

TEST(KeyboardUnpitched, HitsStayLitForNineTicksAndGoDarkAtTheTenth)
{
    Keyboard keyboard;
    keyboard.setColor(kBlue);
    keyboard.setDrumKit(5, smallKit());
    // Looks the entry up again at each call, so that it shows the present state and not a copy
    // from before a tick. It searches by variation number: number 1 is the one with variation id
    // 0, which the note below starts.
    const auto snare = [&](int n) {
        for (const UnpitchedEntry& e : keyboard.unpitchedEntries()) {
            if (e.elementName == QLatin1String("Snare") && e.variationNumber == n)
                return e;
        }
        return UnpitchedEntry();
    };
    keyboard.startUnpitchedNote(38, 0, kYellow);
    EXPECT_TRUE(snare(1).active);
    EXPECT_EQ(snare(1).color, kYellow);
    EXPECT_FALSE(snare(2).active); // another variation
    // Nine ticks of 10 bring the age to 90 and the entry stays lit. The tenth would make it 100,
    // and there the entry goes dark and its age returns to -1.
    for (int tick = 0; tick < 9; ++tick)
        keyboard.ageUnpitchedNotes(10);
    EXPECT_TRUE(snare(1).active);
    EXPECT_EQ(snare(1).ageMs, 90);
    keyboard.ageUnpitchedNotes(10);
    EXPECT_FALSE(snare(1).active);
    EXPECT_EQ(snare(1).ageMs, -1);
    keyboard.ageUnpitchedNotes(10); // dark entries do not count
    EXPECT_EQ(snare(1).ageMs, -1);
}

TEST(KeyboardUnpitched, StartLightsEveryMatchAndStopDarkensTheFirstOnly)
{
    Keyboard keyboard;
    keyboard.setColor(kBlue);
    // The first two entries agree in element and variation id and differ in number alone, so one
    // start matches both. The third has another variation id and must stay dark.
    std::vector<UnpitchedEntry> twins = {entry(7, "Shaker", 0, 3, 1), entry(7, "Shaker", 0, 3, 2),
                                         entry(7, "Shaker", 0, 4, 3)};
    keyboard.setUnpitchedInstrument(0, twins);
    // Zero staff lines are raised to one. The height is then 180 instead of the 220 of five lines,
    // less by four gaps of 10 pixels.
    EXPECT_EQ(keyboard.staffLineCount(), 1);
    EXPECT_EQ(keyboard.sizeHint(), QSize(600, 180));

    keyboard.startUnpitchedNote(7, 3, kYellow);
    auto entries = keyboard.unpitchedEntries();
    EXPECT_TRUE(entries[0].active && entries[1].active);
    EXPECT_FALSE(entries[2].active);

    keyboard.stopUnpitchedNote(7, 3);
    entries = keyboard.unpitchedEntries();
    EXPECT_FALSE(entries[0].active);
    EXPECT_EQ(entries[0].color, kBlue); // takes the view's colour
    EXPECT_EQ(entries[0].ageMs, -1);
    EXPECT_TRUE(entries[1].active);

    keyboard.clearNotes();
    for (const UnpitchedEntry& e : keyboard.unpitchedEntries())
        EXPECT_FALSE(e.active);
}

// Mean difference of two pictures of one size, per channel (0 to 255).
double meanDifference(const QImage& a, const QImage& b)
{
    // Both pictures must have the same size, since the second is read at the first one's
    // coordinates. Alpha counts as a fourth channel, so a missing background shows up as a
    // difference too.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) +
                   qAbs(p.blue() - q.blue()) + qAbs(p.alpha() - q.alpha());
        }
    return sum / (4.0 * a.width() * a.height());
}

TEST(Keyboard, ALargerViewDrawsThePictureLargerInProportion)
{
    Keyboard keyboard;
    keyboard.setTrack(kTrack);
    keyboard.setPiano();
    const QImage natural = paint(keyboard);
    // Twice the size: the same picture, twice as large.
    const QImage twice = paint(keyboard, keyboard.sizeHint() * 2);
    // Smooth scaling back down does not restore the exact pixels, so a mean difference is allowed
    // where equality would fail.
    EXPECT_LT(meanDifference(natural, twice.scaled(natural.size(), Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation)),
              12.0);
    // Wider only: the picture keeps its proportions and stands in the middle.
    const QSize wide(keyboard.sizeHint().width() * 2, keyboard.sizeHint().height());
    const QImage centred = paint(keyboard, wide);
    // The natural width is 756 and the widened one 1512, so the picture starts at 378. The probe
    // at 189 lies in the middle of the empty left margin.
    const int left = (wide.width() - natural.width()) / 2;
    EXPECT_EQ(centred.pixelColor(left / 2, natural.height() / 2).alpha(), 0);
    EXPECT_LT(meanDifference(natural, centred.copy(left, 0, natural.width(), natural.height())),
              12.0);
}

TEST(Keyboard, SizeFollowsThePicture)
{
    Keyboard keyboard;
    EXPECT_EQ(keyboard.sizeHint(), QSize(626, 83));
    keyboard.setPiano();
    EXPECT_EQ(keyboard.sizeHint(), QSize(756, 54));
    // From four to eight strings the width stays the same and the height grows by 13 or 14 pixels
    // a string. Another count gives an empty size.
    const std::pair<int, QSize> boards[] = {
        {4, {624, 56}}, {5, {624, 70}},  {6, {624, 83}},
        {7, {624, 96}}, {8, {624, 109}}, {3, {0, 0}}, // no picture for three strings
    };
    for (const auto& [strings, size] : boards) {
        keyboard.setGuitar(kTrack, strings, 0, 0, 0);
        EXPECT_EQ(keyboard.sizeHint(), size) << strings;
    }
    // With the last argument true, the five-string board is 72 high instead of 70.
    keyboard.setGuitar(kTrack, 5, 0, 0, 0, true);
    EXPECT_EQ(keyboard.sizeHint(), QSize(624, 72));
    keyboard.setDrumKit(5, smallKit());
    EXPECT_EQ(keyboard.sizeHint(), QSize(600, 220));
    // The minimum equals the hint and the policy is MinimumExpanding, so a layout may enlarge the
    // view but not shrink it below the natural size.
    EXPECT_EQ(keyboard.minimumSizeHint(), keyboard.sizeHint());
    EXPECT_EQ(keyboard.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
}

TEST(KeyboardGeometry, FretCentresMirrorForALeftHandedPlayer)
{
    const int w = 624;
    // The arguments are fret, string, number of strings, board width and left hand. For a left
    // hand x becomes width minus x, while y stays the same.
    EXPECT_EQ(fretCentre(0, 0, 6, w, false), QPoint(8, 74));
    EXPECT_EQ(fretCentre(0, 0, 6, w, true), QPoint(w - 8, 74));
    EXPECT_EQ(fretCentre(12, 5, 6, w, true), QPoint(w - 393, 6));
    EXPECT_EQ(fretMarker(QPoint(8, 74)), QRect(QPoint(1, 67), QPoint(14, 80)));
    // String 0 lies on the lowest drawn row, the highest string on the top row.
    EXPECT_EQ(stringY(0, 6), 74);
    EXPECT_EQ(stringY(5, 6), 6);
    // The rows are filled from the top, so the lowest of four strings lies at 47, on the fourth
    // row, and not at 74.
    EXPECT_EQ(stringY(0, 4), 47);
    // A fret outside 0 to 24 or a string the instrument does not have gives no point, so a caller
    // must check before using the result.
    EXPECT_FALSE(fretCentre(25, 0, 6, w, false));
    EXPECT_FALSE(fretCentre(-1, 0, 6, w, false));
    EXPECT_FALSE(fretCentre(3, 6, 6, w, false));
    EXPECT_FALSE(fretCentre(3, -1, 6, w, false));
    EXPECT_FALSE(fretCentre(3, 8, 12, w, false)); // more strings than rows
}

TEST(KeyboardGeometry, CapoBarsCoverTheirStrings)
{
    const int w = 624;
    // Capo at fret 2 over all six strings.
    CapoBars bars = capoBars({2, 0, 0}, 6, w, false, false);
    ASSERT_TRUE(bars.capo);
    // A bar runs from the row of its highest string to two pixels below the row of its lowest: 6
    // to 74 + 2.
    EXPECT_EQ(*bars.capo, QLineF(84, 6, 84, 76));
    EXPECT_TRUE(bars.partial.empty());

    // A partial capo two frets above it over strings 0, 1 and 3: two bars.
    bars = capoBars({2, 2, 0b1011}, 6, w, false, false);
    // The partial fret counts from the capo, so this one stands at fret 2 + 2 = 4, where x is 164.
    // Bit 2 is not set, which splits the strings into a run of 0 and 1 and a run of 3.
    ASSERT_EQ(bars.partial.size(), 2u);
    EXPECT_EQ(bars.partial[0], QLineF(164, 61, 164, 76)); // strings 1 down to 0
    EXPECT_EQ(bars.partial[1], QLineF(164, 33, 164, 35)); // string 3 alone

    // A run reaching the top string ends on the top row; mirrored for a left hand.
    bars = capoBars({0, 3, 0b110000}, 6, w, true, false);
    EXPECT_FALSE(bars.capo);
    ASSERT_EQ(bars.partial.size(), 1u);
    EXPECT_EQ(bars.partial[0], QLineF(w - 126, 6, w - 126, 22));

    // The short drone string is left free up to its first fret, covered above it.
    bars = capoBars({0, 5, 0b00011}, 5, w, false, true);
    ASSERT_EQ(bars.partial.size(), 1u);
    // The mask names strings 0 and 1, but at fret 5 string 0 is still free, so the bar covers
    // string 1 alone. At fret 6 it reaches down over both, to 61 + 2 = 63.
    EXPECT_EQ(bars.partial[0], QLineF(198, 47, 198, 49));
    bars = capoBars({0, 6, 0b00011}, 5, w, false, true);
    EXPECT_EQ(bars.partial[0], QLineF(231, 47, 231, 63));

    // Out of the board: no bars.
    EXPECT_FALSE(capoBars({25, 0, 0}, 6, w, false, false).capo);
    // Each fret is on the board by itself, but the partial capo would stand at 20 + 5 = 25, past
    // the last one.
    EXPECT_TRUE(capoBars({20, 5, 1}, 6, w, false, false).partial.empty());
    EXPECT_FALSE(capoBars({3, 0, 0}, 0, w, false, false).capo);
}

TEST(KeyboardGeometry, UnpitchedColumnsAndCursorFrames)
{
    const GlyphRatio none = [](const QString&) { return std::nullopt; };
    const GlyphRatio font = [](const QString& name) -> std::optional<double> {
        if (name == QLatin1String("neutral"))
            return 0.5;
        if (name == QLatin1String("quarter"))
            return 1.3;
        return std::nullopt;
    };
    std::vector<UnpitchedEntry> entries = {
        entry(1, "A", 3, 0, 1, "quarter"), entry(2, "B", 3, 0, 2, "quarter"),
        entry(3, "C", -4, 0, 1, "quarter"), entry(4, "D", 3, 0, 1, "missing")};

    // The layout also writes each column's rectangle into the entries passed in. The cursor marks
    // below are built from those rectangles, so the layout has to run first.
    UnpitchedLayout layout = layoutUnpitched(entries, 5, none);
    EXPECT_FALSE(layout.clef);
    // Staff positions count half gaps of 5 pixels down from the top line at 40. Position 3 has its
    // centre at 40 + 3 * 5 = 55, so a head 10 high starts at 50.
    EXPECT_EQ(layout.columns[0].head, QRectF(10, 50, 10, 10));
    EXPECT_EQ(entries[0].rect, QRectF(5, 0, 19, 219));
    EXPECT_EQ(layout.staffLines.size(), 5u);
    EXPECT_EQ(layout.labelTop, 110);
    EXPECT_EQ(layout.height, 220);

    // A label longer than the usual band makes the band and the columns taller: it is drawn
    // whole below the staff.
    layout = layoutUnpitched(entries, 5, none, 163.2);
    // The length 163.2 is rounded up to at least 164, so that no part of a pixel is cut off. With
    // the 5 pixels below the label, the height becomes at least 110 + 164 + 5 = 279.
    EXPECT_GE(layout.labelLength, 164);
    EXPECT_GE(layout.height, layout.labelTop + 164 + 5);
    EXPECT_EQ(entries[0].rect.bottom(), layout.height - 1);

    layout = layoutUnpitched(entries, 5, font);
    ASSERT_TRUE(layout.clef);
    EXPECT_EQ(*layout.clef, QRectF(25, 50, 10, 20));
    // The ratio 1.3 makes a head of height 10 a width of 13. Columns are 10 pixels wider than the
    // head, so the next head starts at 50 + 23 = 73.
    EXPECT_EQ(layout.columns[0].head, QRectF(50, 50, 13, 10));
    EXPECT_EQ(layout.columns[1].head.x(), 73);
    // Two ledger lines above the staff for position -4.
    ASSERT_EQ(layout.columns[2].ledgers.size(), 2u);
    // Position -4 lies at 40 - 4 * 5 = 20, and the lines between it and the staff are at 20 and
    // 30. They stick out 3 pixels on either side of the head, which spans 96 to 109.
    EXPECT_EQ(layout.columns[2].ledgers[0], QLineF(93, 20, 112, 20));
    EXPECT_EQ(layout.columns[2].ledgers[1], QLineF(93, 30, 112, 30));
    // A glyph missing from the font keeps its column, with a head of the default width 10.
    EXPECT_FALSE(layout.columns[3].hasGlyph);
    EXPECT_EQ(layout.columns[3].head.width(), 10);

    // Entries 0 and 1 neighbour on line 3 and share a frame; entry 3 gets its own.
    const CursorMarks marks = cursorMarks(entries, 3);
    // Entry 2 is on another line and ends the first frame. The numbers are not merged: each of the
    // three entries on the line has its own.
    ASSERT_EQ(marks.frames.size(), 2u);
    EXPECT_EQ(marks.frames[0].left(), entries[0].rect.left());
    EXPECT_EQ(marks.frames[0].right(), entries[1].rect.right());
    EXPECT_EQ(marks.frames[1], entries[3].rect);
    ASSERT_EQ(marks.numbers.size(), 3u);
    EXPECT_EQ(marks.numbers[1].first, 2);
    EXPECT_TRUE(cursorMarks(entries, 0).frames.empty());
}

TEST(KeyboardPaint, WithoutATrackTheViewIsGray)
{
    for (int kind = 0; kind < 2; ++kind) {
        Keyboard keyboard;
        if (kind == 1) {
            keyboard.setPiano();
            keyboard.addPitchedNote(60, kYellow, true);
        }
        const QImage image = paint(keyboard);
        EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::gray));
        // This pixel is beside the place of key 60's marker, so in the second round the gray has
        // to replace the piano together with its note.
        EXPECT_EQ(image.pixelColor(340, 48), QColor(Qt::gray));
    }
}

TEST(KeyboardPaint, PianoMarkersSitOnTheirKeys)
{
    Keyboard keyboard;
    keyboard.setTrack(kTrack);
    keyboard.setPiano();
    const QImage bare = paint(keyboard);
    keyboard.addPitchedNote(60, kYellow, true);  // C4, white
    keyboard.addPitchedNote(66, kBlue, true);    // F#4, black
    keyboard.addPitchedNote(67, kBlue, false);   // G4, hollow preview
    keyboard.addPitchedNote(36, Qt::red, true);  // C2
    keyboard.addPitchedNote(106, Qt::red, true); // A#7
    const QImage image = paint(keyboard);
    keepPicture(image, QStringLiteral("keyboard-piano.png"));

    // Works only for keys the piano shows, 12 to 119, because the result of pianoKey is used
    // without a check.
    const auto centre = [](int midi) { return pianoMarker(*pianoKey(midi)).center(); };
    EXPECT_TRUE(near(image.pixelColor(centre(60)), kYellow));
    EXPECT_TRUE(near(image.pixelColor(centre(66)), kBlue));
    EXPECT_TRUE(near(image.pixelColor(centre(67)), Qt::white, 30));
    EXPECT_TRUE(near(image.pixelColor(centre(36)), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(centre(106)), Qt::red));
    // Keys without notes look as they did; the middle-C mark is drawn above the marker.
    EXPECT_EQ(image.pixelColor(centre(62)), bare.pixelColor(centre(62)));
    EXPECT_EQ(image.pixelColor(340, 36), QColor(Qt::black));
    // The octave picture repeats nine times.
    EXPECT_EQ(bare.pixelColor(5, 10), bare.pixelColor(5 + 8 * 84, 10));
}

TEST(KeyboardPaint, FretboardMarkersCaposAndTheLeftHand)
{
    struct Case
    {
        bool leftHanded;
        Capo capo;
        const char* picture;
    };
    // The mask 0b001011 covers strings 0, 1 and 3. Its fret counts from the capo, so the partial
    // capo stands at fret 1 + 2 = 3. Each setting is painted for both hands with the same notes.
    const Case cases[] = {
        {false, {0, 0, 0}, "keyboard-fretboard.png"},
        {true, {0, 0, 0}, "keyboard-fretboard-lefthanded.png"},
        {false, {1, 2, 0b001011}, "keyboard-fretboard-partialcapo.png"},
        {true, {1, 2, 0b001011}, "keyboard-fretboard-partialcapo-lefthanded.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        Keyboard keyboard;
        keyboard.setTrack(kTrack);
        keyboard.setLeftHanded(c.leftHanded);
        keyboard.setGuitar(kTrack, 6, c.capo.fret, c.capo.partialFret, c.capo.partialStrings);
        // An open chord, a note at the twelfth fret and a hollow preview.
        const struct
        {
            const char* name;
            int string, fret;
            QColor color;
            bool filled;
        } notes[] = {
            {"E", 0, 0, kYellow, true},  {"B", 1, 2, kYellow, true}, {"E", 2, 2, kYellow, true},
            {"G#", 3, 1, kYellow, true}, {"B", 4, 0, kYellow, true}, {"E", 5, 0, kYellow, true},
            {"E", 2, 14, kBlue, true},   {"A", 5, 5, kBlue, false},  {"C", 0, 24, Qt::red, true}};
        for (const auto& n : notes)
            keyboard.addStrungNote(QString::fromUtf8(n.name), n.string, n.fret, n.color, n.filled,
                                   false);
        const QImage image = paint(keyboard);
        keepPicture(image, QString::fromUtf8(c.picture));

        const int w = image.width();
        for (const auto& n : notes) {
            const QPoint centre = *fretCentre(n.fret, n.string, 6, w, c.leftHanded);
            // Above the name, inside the circle.
            const QColor fill = n.filled ? n.color : QColor(Qt::white);
            EXPECT_TRUE(near(image.pixelColor(centre + QPoint(0, -5)), fill))
                << n.name << " fret " << n.fret;
        }
        EXPECT_EQ(fretCentre(0, 0, 6, w, c.leftHanded)->x(), c.leftHanded ? w - 8 : 8);
        if (c.capo.fret != 0) {
            const int x = fretX(c.capo.fret, w, c.leftHanded);
            // Row 54 lies between the strings at 47 and 61, where the bar crosses the bare board
            // and no marker covers it.
            EXPECT_TRUE(near(image.pixelColor(x, 54), Qt::red));
            const int px = fretX(c.capo.fret + c.capo.partialFret, w, c.leftHanded);
            EXPECT_TRUE(near(image.pixelColor(px, stringY(3, 6)), QColor(0xbb, 0, 0)));
            // String 2 is not covered: the bar stops between strings 3 and 1.
            EXPECT_FALSE(near(image.pixelColor(px, stringY(2, 6)), QColor(0xbb, 0, 0)));
        }
    }
}

TEST(KeyboardPaint, TheDrumListLightsItsHitsAndFramesTheCursorLine)
{
    Keyboard keyboard;
    keyboard.setTrack(kTrack);
    keyboard.setColor(kYellow);
    ASSERT_TRUE(keyboard.loadMusicFont(musicFont()));
    keyboard.setDrumKit(5, smallKit());
    keyboard.setCursorLineSource([] { return std::optional<int>(3); });
    keyboard.startUnpitchedNote(36, 0, kBlue);
    keyboard.startUnpitchedNote(42, 0, Qt::red);
    const QImage image = paint(keyboard);
    keepPicture(image, QStringLiteral("keyboard-drumkit.png"));

    // Taken after the paint, when the columns have their places. The order is the sorted one: kick
    // first, then the two snares, with the crash at index 5.
    const auto entries = keyboard.unpitchedEntries();
    const QRectF kick = entries[0].rect;
    EXPECT_GT(kick.left(), 40); // after the clef
    // A lit column is its colour at half strength over white, so each channel is 0.5 plus half the
    // colour's value. The probes sit near the top edge, away from heads and labels.
    const QColor halfBlue =
        QColor::fromRgbF(0.5 + kBlue.redF() / 2, 0.5 + kBlue.greenF() / 2, 0.5 + kBlue.blueF() / 2);
    EXPECT_TRUE(near(image.pixelColor(int(kick.left()) + 2, 5), halfBlue));
    EXPECT_TRUE(near(image.pixelColor(int(entries[5].rect.left()) + 2, 5), Qt::white, 2));
    // The two snare variations on the cursor's line share one yellow frame.
    const QRectF snares = entries[1].rect.united(entries[2].rect);
    EXPECT_TRUE(near(image.pixelColor(int(snares.center().x()), int(snares.bottom())), kYellow));

    // A new list of the same size is drawn anew: the snare's head where the kick's was.
    const QPoint kickHead(int(kick.center().x()), 75);
    EXPECT_TRUE(near(image.pixelColor(kickHead), QColor(0x80, 0x80, 0xa0), 0x60));
    keyboard.setDrumKit(5, {entry(38, "Snare", 3, 0, 1)});
    const QImage snare = paint(keyboard);
    EXPECT_EQ(snare.size(), image.size());
    EXPECT_EQ(snare.pixelColor(kickHead), QColor(Qt::white));
    EXPECT_TRUE(near(snare.pixelColor(int(kick.center().x()), 55), Qt::black, 0x60));

    // A long name is drawn whole: its first letter, at the label's far end, is inked as far
    // below the staff as the name is long.
    keyboard.setDrumKit(5, {entry(44, "Hi-hat pedal with a rather long name", 9, 0, 1)});
    const QImage named = paint(keyboard);
    keepPicture(named, QStringLiteral("keyboard-drumkit-long-name.png"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    const qreal length =
        QFontMetricsF(font).horizontalAdvance(keyboard.unpitchedEntries()[0].label());
    // Makes sure the name is longer than the usual label band of 110 pixels; a shorter one would
    // pass without the view having to grow.
    ASSERT_GT(length, 120);
    const QRectF column = keyboard.unpitchedEntries()[0].rect;
    // The rows are scanned downwards, so the last dark pixel found is the lowest one. The search
    // stays within the entry's own column.
    int lowestInk = -1;
    for (int y = 0; y < named.height(); ++y)
        for (int x = int(column.left()); x <= int(column.right()); ++x)
            if (named.pixelColor(x, y).lightness() < 128)
                lowestInk = y;
    EXPECT_EQ(named.height(), keyboard.sizeHint().height());
    const int labelTop = 110; // five lines
    // The 4 pixels allow for the blank space beside the first letter and for rounding.
    EXPECT_GE(lowestInk, labelTop + int(length) - 4);
    EXPECT_LT(lowestInk, named.height());

    // Without a score view the list draws nothing.
    keyboard.setCursorLineSource([] { return std::nullopt; });
    const QImage empty = paint(keyboard);
    // Compared as a whole colour, alpha included: the transparent fill from paint must still be
    // there, not a white background.
    EXPECT_EQ(empty.pixelColor(300, 60), QColor(Qt::transparent));
}

} // namespace
