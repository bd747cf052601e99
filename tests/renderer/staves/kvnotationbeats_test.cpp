#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/beat.h"
#include "kv/core.h"
#include "kv/note.h"
#include "kv/scorecursor.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/staves/notationstaff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using utils::rational;

// The offset map of the bar entry, as note preparation fills it from the bar's voices.
void fillBeatsByOffset(NotationStaff& staff)
{
    NotationBarEntry* entry = staff.notation->barEntry(staff.bar);
    ASSERT_NE(entry, nullptr);
    for (int v = 0; v < 4; ++v) {
        const kv::Voice* voice = staff.bar->voice(v);
        for (int i = 0; voice && i < voice->beatCount(); ++i) {
            kv::Beat* beat = voice->beat(i);
            entry->beatsByOffset[beat->drawingOffset()][size_t(v)] = beat;
        }
    }
}

// Draws both passes of one offset (at x 100 on a staff whose top is at y 50) and returns the
// recording.
std::unique_ptr<Recording> drawOffset(NotationStaff& staff, int offset,
                                      const kv::ScoreCursor* cursor = nullptr)
{
    auto rec = std::make_unique<Recording>(staff.impl);
    for (bool greyedPass : {true, false})
        staff.notation->drawBeat(rec->painter.get(), cursor, 0, rational(offset), staff.bar, 100,
                                 50, greyedPass);
    return rec;
}

std::vector<const RecordedCall*> glyphs(const Recording& rec, int glyph)
{
    std::vector<const RecordedCall*> found;
    for (const RecordedCall* call : rec.of(RecordedCall::Pixmap)) {
        if (call->glyph == glyph)
            found.push_back(call);
    }
    return found;
}

} // namespace

TEST(NotationBeats, LedgerLinesAboveAndBelowTheStaff)
{
    struct Case
    {
        int top;
        int bottom;
        int above;
        int below;
    } cases[] = {{-1, 4, 0, 0}, {-2, 4, 1, 0}, {-3, 9, 1, 0}, {-6, 10, 3, 1},
                 {2, 11, 0, 1}, {4, 12, 0, 2}, {0, 8, 0, 0}};
    for (const Case& c : cases) {
        NotationStaff staff;
        const int ls = staff.ls;
        staff.chord(0, 0, {c.top, c.bottom}, 4, true);
        staff.place(1);
        Recording rec(staff.impl);
        staff.notation->drawBeat(rec.painter.get(), nullptr, 0, rational(0), staff.bar, 100, 50,
                                 true);
        int above = 0;
        int below = 0;
        for (const RecordedCall* line : rec.of(RecordedCall::Lines)) {
            const QPointF a = line->points.value(0);
            const QPointF b = line->points.value(1);
            if (a.y() != b.y())
                continue;
            EXPECT_LT(a.x(), 100.0);
            EXPECT_GT(b.x(), 100.0);
            if (a.y() < 50)
                ++above;
            else
                ++below;
        }
        EXPECT_EQ(above, c.above) << c.top << ".." << c.bottom;
        EXPECT_EQ(below, c.below) << c.top << ".." << c.bottom;
        if (c.above > 0) {
            const auto lines = rec.of(RecordedCall::Lines);
            EXPECT_NEAR(lines.front()->points.value(0).y(), 50 - ls + 0.5, 0.51);
        }
    }
}

TEST(NotationBeats, UselessRestsHideBehindNotesAndTwins)
{
    struct Case
    {
        const char* what;
        const char* voice0;
        const char* voice1;
        bool mergeSecond;
        int drawn; // rests of voices 0 and 1 drawn
    } cases[] = {
        {"equal rests, neither merged: both hidden", "4", "4", false, 0},
        {"the merged one hidden, the other drawn", "4", "4", true, 1},
        {"a rest opposite a note: hidden", "4", "4@60", false, 0},
        {"rests of other lengths: both drawn", "4", "2", false, 2},
    };
    for (const Case& c : cases) {
        NotationStaff staff(
            8, "piano",
            [](KVRendererStylesheet& s) {
                s.setBoolValue("StandardNotation/hideUselessRests", true);
            },
            std::string(c.voice0) + "|" + c.voice1);
        NotationBeatLayout& first = staff.rest(0, 0, 4);
        first.length = rational(1);
        if (std::string(c.voice1).find('@') != std::string::npos) {
            staff.chord(1, 0, {6}, 4, true);
        } else {
            NotationBeatLayout& second = staff.rest(1, 0, c.voice1[0] == '2' ? 3 : 4);
            second.length = c.voice1[0] == '2' ? rational(2) : rational(1);
            second.set(MergedRestFlag, c.mergeSecond);
        }
        fillBeatsByOffset(staff);
        staff.place(1);
        auto rec = drawOffset(staff, 0);
        const int rests =
            int(glyphs(*rec, Glyph::quarterRest).size() + glyphs(*rec, Glyph::halfRest).size());
        EXPECT_EQ(rests, c.drawn) << c.what;
    }
}

TEST(NotationBeats, HeadsDotsAndTheLongerNoteOfAnotherVoice)
{
    NotationStaff staff;
    const int ls = staff.ls;
    NotationBeatLayout& dotted = staff.chord(0, 0, {4}, 3, false);
    dotted.dots = 1;
    NotationBeatLayout& quarter = staff.chord(1, 0, {4, 7}, 4, true);
    quarter.dots = 2;
    staff.place(1);

    auto drawn = drawOffset(staff, 0);
    EXPECT_EQ(glyphs(*drawn, Glyph::half).size(), 1u);
    EXPECT_EQ(glyphs(*drawn, Glyph::quarter).size(), 2u);
    // Dots of a note on a line go into the space above; a note in a space keeps its own.
    const auto dots = glyphs(*drawn, Glyph::augmentationDot);
    ASSERT_EQ(dots.size(), 1u + 2u * 2u);
    std::set<int> dotRows;
    for (const RecordedCall* dot : dots)
        dotRows.insert(int(std::lround(dot->rect.center().y())));
    const std::set<int> expected = {int(std::lround(50 + 3 * ls / 2.0)),
                                    int(std::lround(50 + 7 * ls / 2.0))};
    for (int row : dotRows)
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [row](int e) {
            return std::abs(e - row) <= 1;
        })) << row;

    // Multi-voice editing keeps the quarter's head on the half note's line: a longer note of
    // another voice stands for no head of another shape.
    kv::Core::setMultiVoiceEdition(true);
    kv::ScoreCursor cursor(staff.score.get());
    auto multi = drawOffset(staff, 0, &cursor);
    kv::Core::setMultiVoiceEdition(false);
    EXPECT_EQ(glyphs(*multi, Glyph::half).size(), 1u);
    EXPECT_EQ(glyphs(*multi, Glyph::quarter).size(), 2u);
}

// Two voices in unison with like heads (black heads of any value, no dots) show one head;
// unlike heads or dots show both.
TEST(NotationBeats, AUnisonOfLikeHeadsIsDrawnOnce)
{
    const struct
    {
        int upperValue, upperDots, lowerValue;
        size_t quarters, halves;
    } cases[] = {
        {4, 0, 4, 1, 0}, // two quarters
        {5, 0, 4, 1, 0}, // an eighth and a quarter
        {3, 0, 4, 1, 1}, // a half and a quarter
        {4, 1, 4, 2, 0}, // a dotted quarter and a quarter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.upperValue) + "/" + std::to_string(c.upperDots) + " over " +
                     std::to_string(c.lowerValue));
        NotationStaff staff;
        staff.chord(0, 0, {4}, c.upperValue, false).dots = c.upperDots;
        staff.chord(1, 0, {4}, c.lowerValue, true);
        staff.place(1);
        auto drawn = drawOffset(staff, 0);
        EXPECT_EQ(glyphs(*drawn, Glyph::quarter).size(), c.quarters);
        EXPECT_EQ(glyphs(*drawn, Glyph::half).size(), c.halves);
    }
}

TEST(NotationBeats, ArticulationsStackAwayFromTheHeads)
{
    // Staccato and accent of two voices on a record whose beat spans 10..40 below the staff
    // top: on the stem's side, outside the voice's extent.
    struct Case
    {
        bool oneVoice;
        bool down;
        int accentY;
        int staccatoY;
    } cases[] = {
        {false, true, 52, 44}, // below, stacking down from bottom + ls/2
        {false, false, 2, -6}, // above, stacking up from the top
    };
    for (const Case& c : cases) {
        NotationStaff staff;
        NotationBeatLayout& r = staff.chord(0, 0, {4}, 4, c.down, StaccatoFlag | AccentFlag);
        if (!c.oneVoice)
            staff.chord(1, 1, {8}, 4, true);
        staff.place(2);
        r.top = 10;
        r.bottom = 40;
        auto rec = drawOffset(staff, 0);
        const auto accent = glyphs(*rec, Glyph::accentuated);
        const auto staccato = glyphs(*rec, Glyph::staccato);
        ASSERT_EQ(accent.size(), 1u);
        ASSERT_EQ(staccato.size(), 1u);
        const double shift = staff.notation->glyphInkRect(Glyph::accentuated).y() -
                             staff.notation->glyphBox(Glyph::accentuated).y();
        EXPECT_NEAR(accent.front()->rect.y() - shift, 50 + c.accentY, 1.5) << c.oneVoice << c.down;
        const double shift2 = staff.notation->glyphInkRect(Glyph::staccato).y() -
                              staff.notation->glyphBox(Glyph::staccato).y();
        EXPECT_NEAR(staccato.front()->rect.y() - shift2, 50 + c.staccatoY, 1.5)
            << c.oneVoice << c.down;
    }
}

TEST(NotationBeats, ASingleVoiceWritesItsMarksNextToTheHead)
{
    // Lines are half spaces from the top line (0) to the bottom line (8). Dots, tenuto lines
    // and the harmonic circle take the space next to the head, moving off a staff line into
    // the space beyond; accents stand outside the staff, or next to a head that is outside.
    struct Case
    {
        const char* name;
        int line;
        bool down;
        unsigned flags;
        int staccato, accent, circle; // centre lines, -100 for none
    } cases[] = {
        {"middle line, stem up: below", 4, false, StaccatoFlag | AccentFlag, 7, 10, -100},
        {"middle line, stem down: above", 4, true, StaccatoFlag | AccentFlag, 1, -2, -100},
        {"space, stem up", 5, false, StaccatoFlag, 7, -100, -100},
        {"above the staff, stem down", -4, true, StaccatoFlag | AccentFlag, -6, -8, -100},
        {"harmonic circle", 3, false, HarmonicCircleFlag, -100, -100, 5},
        {"circle then accent", 3, true, HarmonicCircleFlag | AccentFlag, -100, -2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotationStaff staff;
        staff.chord(0, 0, {c.line}, 4, c.down, c.flags);
        staff.place(1);
        auto rec = drawOffset(staff, 0);
        const double half = staff.ls / 2.0;
        const auto centreOf = [&](int glyph) {
            const auto found = glyphs(*rec, glyph);
            EXPECT_EQ(found.size(), 1u);
            if (found.empty())
                return -1000.0;
            const QRectF ink = staff.notation->glyphInkRect(glyph);
            const QRectF box = staff.notation->glyphBox(glyph);
            return found.front()->rect.y() - (ink.y() - box.y()) + box.height() / 2 - 50;
        };
        if (c.staccato != -100) {
            EXPECT_NEAR(centreOf(Glyph::staccato), c.staccato * half, 1.5);
        }
        if (c.accent != -100) {
            EXPECT_NEAR(centreOf(Glyph::accentuated), c.accent * half, 1.5);
        }
        const auto circles = rec->of(RecordedCall::Ellipse);
        if (c.circle != -100) {
            ASSERT_EQ(circles.size(), 1u);
            EXPECT_NEAR(circles.front()->rect.center().y() - 50, c.circle * half, 1.0);
            EXPECT_NEAR(circles.front()->rect.center().x(), 100, 1.0);
        } else {
            EXPECT_TRUE(circles.empty());
        }
    }
}

TEST(NotationBeats, MarksStandOnTheSideTheScoreWritesThemOn)
{
    // A staccato on the middle line (4) of a quarter. The side the score writes wins over the
    // stem; on the stem's side the dot stands beyond the stem's end, on the head's side next to
    // the head as usual. With two voices the written side wins over the voice's side.
    struct Case
    {
        const char* name;
        bool down;
        int side;
        bool twoVoices;
        bool expectAbove;
        bool beyondStem;
    } cases[] = {
        {"stem up, usual side: below", false, kv::Note::UsualSide, false, false, false},
        {"stem down, usual side: above", true, kv::Note::UsualSide, false, true, false},
        {"stem down, written below: beyond the stem", true, kv::Note::Below, false, false, true},
        {"stem up, written above: beyond the stem", false, kv::Note::Above, false, true, true},
        {"stem up, written below: by the head", false, kv::Note::Below, false, false, false},
        {"upper voice, usual side: above", false, kv::Note::UsualSide, true, true, false},
        {"upper voice, written below", false, kv::Note::Below, true, false, false},
        {"lower voice, written above", true, kv::Note::Above, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotationStaff staff;
        NotationBeatLayout& r = staff.chord(0, 0, {4}, 4, c.down, StaccatoFlag);
        r.articulationSide = c.side;
        if (c.twoVoices)
            staff.chord(1, 1, {8}, 4, !c.down);
        staff.place(2);
        // The extent of the beat, which the marks of a voice stack from.
        int a = INT_MAX, b = 0, top = INT_MAX, bottom = INT_MIN;
        staff.notation->beatVerticalExtent(utils::rational(0), staff.bar, 0, &a, &b, &top, &bottom);
        auto rec = drawOffset(staff, 0);
        const auto dots = glyphs(*rec, Glyph::staccato);
        ASSERT_EQ(dots.size(), 1u);
        const double centre = dots.front()->rect.center().y() - 50;
        const double head = 4 * staff.ls / 2.0;
        EXPECT_EQ(centre < head, c.expectAbove) << centre;
        if (c.beyondStem) {
            const double stemEnd = c.down ? head + r.stemLength : head - r.stemLength;
            EXPECT_TRUE(c.down ? centre > stemEnd : centre < stemEnd) << centre << " " << stemEnd;
        } else if (!c.twoVoices) {
            EXPECT_LT(std::abs(centre - head), 2 * staff.ls) << centre;
        }
    }
}

TEST(NotationBeats, ArpeggioWaveAndArrow)
{
    struct Case
    {
        bool up;
        bool arrowStyle;
        bool arrow;
    } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        NotationStaff staff(8, "piano", [&](KVRendererStylesheet& s) {
            s.setBoolValue("Global/drawArpeggioArrow", c.arrowStyle);
        });
        const int ls = staff.ls;
        unsigned flags = ArpeggioFlag | (c.up ? ArpeggioUpFlag : 0u);
        staff.chord(0, 0, {0, 8}, 4, false, flags);
        staff.place(1);
        auto rec = drawOffset(staff, 0);
        const auto waves = glyphs(*rec, Glyph::arpeggio);
        // From half a space above the top head down past the bottom one, one glyph a space.
        const int expected = 5;
        EXPECT_EQ(int(waves.size()), expected) << c.up;
        for (const RecordedCall* wave : waves)
            EXPECT_LT(wave->rect.right(), 100.0) << "left of the heads";
        const auto arrows = rec->of(RecordedCall::Polygon);
        EXPECT_EQ(!arrows.empty(), c.arrow) << c.up << c.arrowStyle;
        if (c.arrow && !c.up) {
            EXPECT_GT(arrows.front()->points.boundingRect().bottom(), 50 + 4 * ls);
        }
    }
}

TEST(NotationCursor, NoteLookupsByLineAndHead)
{
    NotationStaff staff(8, "piano", {}, "4@60,64");
    kv::Beat* beat = staff.bar->voice(0)->beat(0);
    kv::Note* low = beat->note(0);
    kv::Note* high = beat->note(1);
    NotationBeatLayout& r = staff.chord(0, 0, {10, 9}, 4, false);
    r.frontNotes.insert(10, low);
    r.backNotes.insert(9, high);
    r.frontNotes.insert(9, low); // another note of the same pitch class on line 9

    EXPECT_EQ(staff.notation->noteAt(rational(0), staff.bar, 0, 10), low);
    EXPECT_EQ(staff.notation->noteAt(rational(0), staff.bar, 0, 8), nullptr);
    EXPECT_EQ(staff.notation->noteAt(rational(1), staff.bar, 0, 10), nullptr);
    EXPECT_EQ(staff.notation->noteAt(rational(0), staff.bar, 1, 10), nullptr);

    bool second = false;
    EXPECT_EQ(staff.notation->noteHeadLine(high, &second), 9);
    EXPECT_TRUE(second) << "the second head on its line";
    second = true;
    const int line = staff.notation->noteHeadLine(low, &second);
    EXPECT_TRUE(line == 9 || line == 10);
    EXPECT_FALSE(second);
    EXPECT_EQ(staff.notation->lineOfNote(high), 9);

    // A note of a beat without a record: line 0 and the flag left alone.
    staff.notation->removeBarEntry(staff.bar);
    second = true;
    EXPECT_EQ(staff.notation->noteHeadLine(high, &second), 0);
    EXPECT_TRUE(second);
}

TEST(NotationCursor, CursorBoxOnEmptyBeatsSimileBarsAndHeads)
{
    NotationStaff staff(8, "piano", {}, "4@60");
    const int ls = staff.ls;
    const int w = int(1.5 * ls);
    const int h = int(1.33 * ls);
    // Off this view: nothing.
    EXPECT_TRUE(staff.notation->beatRect(nullptr, 0, rational(0), staff.bar, 100, 50).isEmpty());
    // An offset without beats: a box on the cursor line (0 here), grown 2/3/2.
    EXPECT_EQ(staff.notation->beatRect(nullptr, 1, rational(3), staff.bar, 100, 50),
              QRectF(100 - w / 2 - 2, 50 - h / 2 - 3, w + 4, h + 5));
    // On a head the box is the head's rectangle, grown.
    NotationBeatLayout& r = staff.chord(0, 0, {0}, 4, true);
    staff.place(1);
    EXPECT_EQ(staff.notation->beatRect(nullptr, 1, rational(0), staff.bar, 100, 50),
              r.frontHeadRects.value(0).adjusted(-2, -3, 2, 2));
    // A simile bar: the same box at the top line.
    ASSERT_TRUE(staff.bar->setSimileMark(kv::Bar::Simile));
    EXPECT_EQ(staff.notation->beatRect(nullptr, 1, rational(0), staff.bar, 100, 50),
              QRectF(100 - w / 2 - 2, 50 - h / 2 - 3, w + 4, h + 5));
    staff.bar->setSimileMark(kv::Bar::NoSimile);

    // Without keyboard focus the cursor is a grey box without outline.
    kv::ScoreCursor cursor(staff.score.get());
    Recording rec(staff.impl);
    staff.notation->drawCursor(rec.painter.get(), &cursor, 1, rational(3), staff.bar, 100, 50);
    const auto fills = rec.of(RecordedCall::Rects);
    ASSERT_FALSE(fills.empty()) << rec.device.log().join('\n').toStdString();
    EXPECT_EQ(fills.back()->brush.color(), QColor(128, 128, 128, 64));
    EXPECT_TRUE(rec.of(RecordedCall::Lines).empty());
}

TEST(NotationCursor, CursorLedgerLinesAddOnlyWhatTheChordLacks)
{
    NotationStaff staff(8, "piano", {}, "4@84");
    const int ls = staff.ls;
    staff.chord(0, 0, {-3}, 4, true);
    staff.place(1);
    struct Case
    {
        int line;
        std::vector<int> ys; // ledger lines drawn, in spaces above (negative) or below the top
    } cases[] = {{-6, {-2, -3}}, {-3, {}}, {12, {5, 6}}, {4, {}}};
    for (const Case& c : cases) {
        staff.impl->setCursorLine(c.line);
        Recording rec(staff.impl);
        kv::ScoreCursor cursor(staff.score.get());
        staff.notation->drawCursor(rec.painter.get(), &cursor, 1, rational(0), staff.bar, 100, 50);
        std::vector<int> ys;
        for (const RecordedCall* line : rec.of(RecordedCall::Lines))
            ys.push_back(int(std::floor((line->points.value(0).y() - 50) / ls)));
        std::sort(ys.begin(), ys.end(), std::greater<int>());
        std::vector<int> expected = c.ys;
        std::sort(expected.begin(), expected.end(), std::greater<int>());
        EXPECT_EQ(ys, expected) << "cursor line " << c.line;
    }
    staff.impl->setCursorLine(0);
}

TEST(NotationBeats, BothHandsFingeringsStandApartFromEachOtherAndTheHead)
{
    // Left-hand 1 and right-hand m on an F sharp (with its sharp) and on a G (without), on a
    // guitar staff, at several staff sizes.
    struct Case
    {
        const char* rhythm;
        int space;
        bool sharp;
    } cases[] = {{"4@1:9", 8, true},
                 {"4@1:10", 8, false},
                 {"4@1:9", 6, true},
                 {"4@1:10", 6, false},
                 {"4@1:9", 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rhythm << " space " << c.space);
        NotationStaff staff(c.space, "e-gtr6", {}, c.rhythm);
        for (KVStaffRenderer* r : staff.system->staffRenderers()) {
            if (r->staffKind() == 3)
                staff.notation = dynamic_cast<KVStandardNotationRenderer*>(r);
        }
        kv::Note* note = staff.bar->voice(0)->beat(0)->note(0);
        ASSERT_TRUE(note->setLeftHandFingering(2));
        ASSERT_TRUE(note->setRightHandFingering(3));
        staff.notation->prepareNotes(staff.bar);
        staff.place(1);
        auto drawn = drawOffset(staff, 0);

        const auto left = glyphs(*drawn, Glyph::Fingering_1);
        const auto right = glyphs(*drawn, Glyph::Fingering_m);
        const auto head = glyphs(*drawn, Glyph::quarter);
        const auto sharp = glyphs(*drawn, Glyph::sharp);
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(right.size(), 1u);
        ASSERT_EQ(head.size(), 1u);
        ASSERT_EQ(sharp.size(), c.sharp ? 1u : 0u);
        std::vector<const RecordedCall*> all = {left[0], right[0], head[0]};
        all.insert(all.end(), sharp.begin(), sharp.end());
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t j = i + 1; j < all.size(); ++j)
                EXPECT_FALSE(all[i]->rect.intersects(all[j]->rect))
                    << all[i]->toString().toStdString() << " over "
                    << all[j]->toString().toStdString();
        }
        // Left hand next to the head (or its accidental), right hand further out, on one row.
        const double inner = c.sharp ? sharp[0]->rect.left() : head[0]->rect.left();
        EXPECT_LE(left[0]->rect.right(), inner);
        EXPECT_LE(right[0]->rect.right(), left[0]->rect.left());
        EXPECT_NEAR(right[0]->rect.bottom(), left[0]->rect.bottom(), staff.ls / 2.0);

        // The room reserved left of the heads covers both columns.
        const NotationBeatLayout& r = staff.notation->layoutAt(staff.bar, 0, rational(0));
        ASSERT_EQ(r.rightFingeringPositions.size(), 1);
        EXPECT_GE(r.rightFingeringPositions.begin().value().x(), -r.accidentalsWidth);
    }
}

TEST(NotationBeats, FingeringsOfAClusterSpreadApartAroundTheChord)
{
    // Four left-hand fingerings on a chord of seconds stand one over the other, clear of each
    // other, in the order of their notes and centred on the chord; the room of the beat holds
    // them. A fingering on a lone note stays by its head.
    NotationStaff staff(8, "piano", {}, "4@69,71,72,74 4@69");
    kv::Beat* cluster = staff.bar->voice(0)->beat(0);
    ASSERT_EQ(cluster->noteCount(), 4);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(cluster->note(i)->setLeftHandFingering(1 + i));
    ASSERT_TRUE(staff.bar->voice(0)->beat(1)->note(0)->setLeftHandFingering(1));
    staff.notation->prepareNotes(staff.bar);
    staff.place(2);

    // The digits as drawn (the staff's top line at y 50), lowest note first.
    auto drawn = drawOffset(staff, 0);
    std::vector<QRectF> digits;
    for (int finger = 0; finger < 4; ++finger) {
        const auto found = glyphs(*drawn, staff.notation->leftFingeringGlyph(1 + finger));
        ASSERT_EQ(found.size(), 1u) << finger + 1;
        digits.push_back(found[0]->rect.translated(0, -50));
    }
    for (size_t i = 1; i < digits.size(); ++i)
        EXPECT_LE(digits[i].bottom(), digits[i - 1].top()) << "finger " << i + 1 << " over " << i;
    // As far above the chord as below it: the column's middle stands by the chord's middle as
    // the lone note's digit stands by its head.
    const auto middle = [](const std::vector<const RecordedCall*>& calls) {
        double top = calls.at(0)->rect.top();
        double bottom = calls.at(0)->rect.bottom();
        for (const RecordedCall* call : calls) {
            top = std::min(top, call->rect.top());
            bottom = std::max(bottom, call->rect.bottom());
        }
        return (top + bottom) / 2 - 50;
    };
    auto loneDrawn = drawOffset(staff, 1);
    const double loneShift = middle(glyphs(*loneDrawn, staff.notation->leftFingeringGlyph(1))) -
                             middle(glyphs(*loneDrawn, Glyph::quarter));
    EXPECT_NEAR((digits.back().top() + digits.front().bottom()) / 2,
                middle(glyphs(*drawn, Glyph::quarter)) + loneShift, staff.ls / 2.0);
    // The beat's room holds every digit.
    int a = 0;
    int b = 0;
    int highest = INT_MAX;
    int lowest = INT_MIN;
    staff.notation->beatVerticalExtent(rational(0), staff.bar, 0, &a, &b, &highest, &lowest);
    EXPECT_LE(highest, digits.back().top());
    EXPECT_GE(lowest, digits.front().bottom());

    const NotationBeatLayout& lone = staff.notation->layoutAt(staff.bar, 0, rational(1));
    ASSERT_EQ(lone.leftFingeringPositions.size(), 1);
    const auto only = lone.leftFingeringPositions.cbegin();
    EXPECT_EQ(only.value().y(), staff.ls + (only.key() * staff.ls) / 2);
}

TEST(NotationBeats, ValuesWithoutAGlyphOfTheirOwn)
{
    NotationStaff staff;
    const double ls = staff.ls;
    staff.rest(0, 0, 1);             // breve rest
    staff.rest(0, 1, 0);             // long rest
    staff.rest(0, 2, 8);             // 64th rest: the font's own
    staff.rest(0, 3, 9);             // 128th rest
    staff.rest(0, 4, 12);            // 1024th rest
    staff.chord(0, 5, {4}, 1, true); // breve
    staff.chord(0, 6, {4}, 0, true); // long, stem down
    staff.place(7);

    auto fills = [](const Recording& rec) {
        std::vector<QRectF> rects;
        for (const RecordedCall* call : rec.of(RecordedCall::Rects))
            rects.push_back(call->rect);
        return rects;
    };

    // Block rests: one space for a breve, two for a long, hanging from the whole rest's line.
    for (int offset : {0, 1}) {
        auto drawn = drawOffset(staff, offset);
        EXPECT_TRUE(glyphs(*drawn, Glyph::wholeRest).empty());
        EXPECT_TRUE(glyphs(*drawn, Glyph::missing).empty());
        const std::vector<QRectF> blocks = fills(*drawn);
        ASSERT_EQ(blocks.size(), 1u) << offset;
        EXPECT_NEAR(blocks[0].height(), offset == 0 ? ls : 2 * ls, 1.0);
        EXPECT_NEAR(blocks[0].top(), 50 + ls, 1.0);
    }

    // Hooked rests: one eighth-rest hook a space above the other for each flag.
    const auto sixtyFourth = drawOffset(staff, 2);
    ASSERT_EQ(glyphs(*sixtyFourth, Glyph::sixtyFourthRest).size(), 1u);
    const QRectF sixtyFourthInk = glyphs(*sixtyFourth, Glyph::sixtyFourthRest)[0]->rect;
    for (const auto& [offset, hooks] : {std::pair{3, 5}, std::pair{4, 8}}) {
        auto drawn = drawOffset(staff, offset);
        EXPECT_TRUE(glyphs(*drawn, Glyph::missing).empty());
        EXPECT_TRUE(glyphs(*drawn, Glyph::sixtyFourthRest).empty());
        const auto hookGlyphs = glyphs(*drawn, Glyph::eighthRest);
        ASSERT_EQ(hookGlyphs.size(), size_t(hooks)) << offset;
        for (size_t j = 1; j < hookGlyphs.size(); ++j) {
            EXPECT_NEAR(hookGlyphs[j]->rect.top() - hookGlyphs[j - 1]->rect.top(), ls, 1.0);
            EXPECT_LT(hookGlyphs[j]->rect.left(), hookGlyphs[j - 1]->rect.left());
        }
        // The rest keeps the 64th rest's left edge and grows by a space every second hook.
        EXPECT_NEAR(hookGlyphs.back()->rect.left() - (offset - 2) * 40, sixtyFourthInk.left(), 1.0);
        EXPECT_NEAR(sixtyFourthInk.top() - hookGlyphs.front()->rect.top(),
                    ((hooks - 1) / 2 - 1) * ls, 1.0);
        EXPECT_EQ(drawn->of(RecordedCall::Polygon).size(), 1u); // the common stem
    }

    // Breve and long: a whole head between two bars; the long's right bar is its stem.
    for (int offset : {5, 6}) {
        auto drawn = drawOffset(staff, offset);
        const auto heads = glyphs(*drawn, Glyph::whole);
        ASSERT_EQ(heads.size(), 1u) << offset;
        const QRectF head = heads[0]->rect;
        const std::vector<QRectF> bars = fills(*drawn);
        ASSERT_EQ(bars.size(), 2u) << offset;
        EXPECT_LT(bars[0].right(), head.left() + 1.0);
        EXPECT_GT(bars[1].left(), head.right() - 1.0);
        EXPECT_GT(bars[0].height(), head.height());
        if (offset == 5) {
            EXPECT_NEAR(bars[1].height(), bars[0].height(), 1.0);
        } else {
            EXPECT_GT(bars[1].bottom(), head.center().y() + 3 * ls);
        }
    }
}
