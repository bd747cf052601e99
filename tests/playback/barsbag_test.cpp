#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "playback/barsbag.h"
#include "playback/barsbagbody.h"
#include "playback/barsbagheader.h"
#include "playback/barsbagmarkers.h"
#include "playback/mixertestsupport.h"
#include "playback/trackscontroler.h"
#include "support/playinghost.h"
#include "widgets/customscrollbar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

namespace {

using Shape = BarsBagBody::Shape;

// The panel shown in a window of a fixed width, so that the grid has a known room.
class BarsBagTest : public ::testing::Test
{
public:
    BarsBagTest()
    {
        window.resize(395 + 16 + 240, 400);
        controler.mainWidget()->setGeometry(0, 0, window.width(), 100);
        window.show();
    }
    ~BarsBagTest() override { controler.setDocumentView(nullptr); }

    void show(std::unique_ptr<DocumentView> shown)
    {
        ASSERT_TRUE(shown);
        controler.setDocumentView(nullptr);
        view = std::move(shown);
        controler.setDocumentView(view.get());
        settle();
    }
    // Lets the layouts place the grid, then recomputes the scroll bars for its width.
    void settle()
    {
        controler.mainWidget()->resize(window.width(), controler.mainWidget()->height());
        QApplication::processEvents();
        bars()->updateScrollBars();
    }
    // A score of `tracks` guitar tracks of `barCount` bars, each bar with a note, in a document
    // made with `host`.
    static std::unique_ptr<DocumentView> score(int tracks, int barCount,
                                               DocumentHost* host = nullptr)
    {
        testsupport::ScoreBuilder builder;
        builder.bars(barCount);
        for (int t = 0; t < tracks; ++t)
            builder.track("e-gtr6", "T" + std::to_string(t)).fill(0, barCount - 1, "1@1:0");
        return mixertest::viewOf(*builder.build(), host);
    }
    BarsBag* bars() const { return controler.barsBag(); }
    kv::ScoreCursor* cursor() const { return view->document()->score()->cursor(); }
    int gridWidth() const { return bars()->grid()->width(); }
    int rulerHeight() const { return bars()->ruler()->height(); }
    // A point in the bar overview over bar `bar` of grid row `row`.
    QPoint cellPoint(int bar, int row) const
    {
        return {24 * bar + 5 - bars()->horizontalScrollBar()->value(),
                rulerHeight() + 21 * row + 5};
    }

    QWidget window;
    TracksControler controler{&window};
    // The audio output of a test that plays; it outlives the view's document.
    std::unique_ptr<testsupport::PlayingHost> host;
    std::unique_ptr<DocumentView> view;
};

TEST_F(BarsBagTest, HorizontalRangeCoversTheBarsThatDoNotFit)
{
    show(score(1, 2));
    EXPECT_EQ(bars()->horizontalScrollBar()->maximum(), 0) << "two bars fit";
    EXPECT_EQ(bars()->horizontalScrollBar()->pageStep(), 1);

    show(score(1, 60));
    const int room = gridWidth();
    ASSERT_GT(room, 48);
    EXPECT_EQ(bars()->horizontalScrollBar()->maximum(), 24 * 60 - room);
    EXPECT_EQ(bars()->horizontalScrollBar()->pageStep(), room);
}

TEST_F(BarsBagTest, LockCentresACurrentBarOutOfViewOnly)
{
    show(score(1, 60));
    const int room = gridWidth();
    CustomScrollBar* scroll = bars()->horizontalScrollBar();
    ASSERT_EQ(scroll->value(), 0);

    bars()->setCurrentBar(0, 2);
    EXPECT_EQ(scroll->value(), 0) << "a bar in view does not scroll";

    bars()->setCurrentBar(0, 40);
    EXPECT_EQ(scroll->value(), 24 * 40 - room / 2);
    EXPECT_EQ(bars()->ruler()->xOffset(), -scroll->value());
    EXPECT_EQ(bars()->grid()->xOffset(), -scroll->value());

    // Near the end the view stops at the last bar.
    bars()->setCurrentBar(0, 59);
    EXPECT_EQ(scroll->value(), scroll->maximum());

    // While the slider is held, or without the lock, the view stays.
    const int held = scroll->value();
    bars()->onSliderPressed();
    bars()->setCurrentBar(0, 1);
    EXPECT_EQ(scroll->value(), held);
    bars()->onSliderReleased();
    bars()->lockButton()->setChecked(false);
    bars()->setCurrentBar(0, 1);
    EXPECT_EQ(scroll->value(), held);
}

TEST_F(BarsBagTest, VerticalRangeCoversTheTracksBelowTheRows)
{
    show(score(5, 2));
    CustomScrollBar* vertical = bars()->verticalScrollBar();
    EXPECT_EQ(vertical->maximum(), 0) << "every track shows";
    EXPECT_TRUE(vertical->isVisibleTo(&window));

    controler.setVisibleTrackCount(2);
    EXPECT_EQ(vertical->maximum(), 21 * 3);
    EXPECT_EQ(vertical->pageStep(), 42);
    vertical->setValue(42);
    EXPECT_EQ(controler.firstVisibleTrack(), 2);
}

TEST_F(BarsBagTest, CellsJoinRunsOfContentAndSimileBars)
{
    // Bars: notes, notes, simile, empty, notes (alone), empty, notes, notes.
    testsupport::ScoreBuilder builder;
    builder.bars(8).track("e-gtr6", "Lead");
    for (int bar : {0, 1, 4, 6, 7})
        builder.at(bar).beats("1@1:0");
    builder.currentTrack().bar(2)->setSimileMark(kv::Bar::Simile);
    builder.score().setTrackColor(0, 1, 2, 3);
    show(mixertest::viewOf(*builder.build()));

    BarsBagBody* grid = bars()->grid();
    EXPECT_EQ(grid->content(0, 0), BarsBagBody::Notes);
    EXPECT_EQ(grid->content(0, 2), BarsBagBody::Repeat);
    EXPECT_EQ(grid->content(0, 3), BarsBagBody::Empty);

    // The cursor's track is valid: empty cells are drawn too, highlighted.
    const QList<BarsBagBody::Cell> cells = grid->cells();
    const std::vector<Shape> expected = {Shape::RunStart, Shape::RunEnd,   Shape::RunEnd,
                                         Shape::Blank,    Shape::RunStart, Shape::Blank,
                                         Shape::RunStart, Shape::RunEnd};
    ASSERT_EQ(cells.size(), int(expected.size()));
    for (int i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].bar, i);
        EXPECT_EQ(cells[i].shape, expected[i]) << "bar " << i;
        EXPECT_TRUE(cells[i].highlighted);
        EXPECT_EQ(cells[i].colour, qRgb(1, 2, 3));
    }

    // A simile bar after content inside a run: the content bar ends the run, the simile goes on
    // with it.
    EXPECT_EQ(cells[1].shape, Shape::RunEnd);

    // Without a valid cursor track the empty cells are left out.
    cursor()->invalidateTrack();
    QList<int> drawn;
    for (const BarsBagBody::Cell& cell : grid->cells()) {
        drawn.append(cell.bar);
        EXPECT_FALSE(cell.highlighted);
    }
    EXPECT_EQ(drawn, (QList<int>{0, 1, 2, 4, 6, 7}));
}

TEST_F(BarsBagTest, SelectionAndPlayingBarAreMarked)
{
    show(score(2, 8));
    cursor()->moveToTrackAndBarIndex(1, 2);
    cursor()->moveToTrackAndBarIndex(1, 4, true);
    QList<int> marked;
    for (const BarsBagBody::Cell& cell : bars()->grid()->cells()) {
        if (cell.marked)
            marked.append(cell.bar);
        EXPECT_EQ(cell.highlighted, cell.track == 1);
        EXPECT_TRUE(!cell.marked || cell.track == 1);
    }
    EXPECT_EQ(marked, (QList<int>{2, 3, 4}));
    EXPECT_EQ(bars()->grid()->selectionFrame(), QRect(48, 22, 72, 19));

    cursor()->moveToTrackAndBarIndex(1, 5);
    EXPECT_TRUE(bars()->grid()->selectionFrame().isNull()) << "a single bar has no frame";
}

// The ruler numbers the bars as the page does: the first numbered bar and every multiple of
// four over its own column, with the score's own numbers where it gives them.
TEST_F(BarsBagTest, RulerNumbersBarsAsThePageDoes)
{
    struct Case
    {
        const char* name;
        bool anacrusis;
        int firstNumber; // 0: counted from the first bar
        QStringList texts;
        QList<int> columns;
    };
    const Case cases[] = {
        {"counted from 1", false, 0, {"1", "4", "8"}, {0, 3, 7}},
        {"after a pickup bar", true, 0, {"1", "4", "8"}, {1, 4, 8}},
        {"an excerpt from bar 84", false, 84, {"84", "88", "92"}, {0, 4, 8}},
        {"an excerpt from bar 85", false, 85, {"85", "88", "92"}, {0, 3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScoreBuilder builder;
        builder.bars(30).track("e-gtr6", "Lead");
        if (c.anacrusis)
            builder.anacrusis();
        std::unique_ptr<kv::Score> built = builder.build();
        for (int bar = 0; c.firstNumber > 0 && bar < 30; ++bar)
            built->masterTrack()->masterBar(bar)->setAttribute(kv::attr::MasterBarNumber,
                                                               utils::Variant(c.firstNumber + bar));
        show(mixertest::viewOf(*built));
        const QList<BarsBagHeader::Label> labels = bars()->ruler()->labels();
        ASSERT_GE(labels.size(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(labels[k].text, c.texts[k]);
            EXPECT_NEAR(labels[k].rect.center().x(), 24 * c.columns[k] + 12, 1.0)
                << labels[k].text.toStdString();
        }
    }
}

TEST_F(BarsBagTest, SectionRulerShowsLettersAndElidesLongNames)
{
    testsupport::ScoreBuilder builder;
    builder.bars(8).track("e-gtr6", "Lead");
    builder.section(0, "A", "Intro");
    builder.section(2, "", "Verse with a rather long name");
    builder.section(3, "B", "Chorus");
    show(mixertest::viewOf(*builder.build()));

    const QList<BarsBagMarkers::Section> sections = bars()->sectionRuler()->sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].letterBox, QRect(6, 5, 12, 12));
    EXPECT_EQ(sections[0].letter, "A");
    EXPECT_EQ(sections[0].nameRect.x(), 23);
    EXPECT_EQ(sections[0].name, "Intro");
    EXPECT_TRUE(sections[1].letterBox.isNull());
    EXPECT_EQ(sections[1].nameRect.x(), 48 + 4);
    EXPECT_TRUE(sections[1].name.endsWith(QChar(0x2026))) << sections[1].name.toStdString();
    EXPECT_EQ(sections[2].letterBox, QRect(72 + 6, 5, 12, 12));
    EXPECT_EQ(sections[2].name, "Chorus") << "the last section is not cut";

    show(score(1, 4));
    EXPECT_TRUE(bars()->sectionRuler()->sections().isEmpty());
}

TEST_F(BarsBagTest, ClicksMapToBarAndTrackAndDragsKeepTheTrack)
{
    show(score(3, 6));
    cursor()->moveToTrackAndBarIndex(0, 0);

    bars()->selectAt(cellPoint(3, 1), false, false);
    EXPECT_EQ(cursor()->trackIndex(), 1);
    EXPECT_EQ(cursor()->barIndex(), 3);
    EXPECT_EQ(bars()->currentBar(), 3);

    // On the ruler: the bar under the pointer, on the cursor's track.
    bars()->selectAt({24 * 4 + 3, 2}, false, false);
    EXPECT_EQ(cursor()->trackIndex(), 1);
    EXPECT_EQ(cursor()->barIndex(), 4);

    // A drag extends the selection and never leaves the cursor's track.
    mixertest::mouse(bars(), QEvent::MouseButtonPress, cellPoint(1, 1).x(), cellPoint(1, 1).y());
    mixertest::mouse(bars(), QEvent::MouseMove, cellPoint(3, 2).x(), cellPoint(3, 2).y());
    EXPECT_EQ(cursor()->trackIndex(), 1);
    const kv::ScoreCursor::SelectionRange range = cursor()->selectionRange();
    EXPECT_EQ(std::min(range.first.barIndex, range.last.barIndex), 1);
    EXPECT_EQ(std::max(range.first.barIndex, range.last.barIndex), 3);

    // Outside the bars, below the grid or right of it: nothing.
    for (QPoint outside : {cellPoint(7, 0), QPoint(5, rulerHeight() + 21 * 3 + 2),
                           QPoint(bars()->grid()->geometry().right() + 1, rulerHeight() + 5)}) {
        bars()->selectAt(outside, false, false);
        EXPECT_EQ(cursor()->trackIndex(), 1);
        EXPECT_EQ(cursor()->barIndex(), 3);
    }

    // Rows start at the first visible track.
    controler.setVisibleTrackCount(2);
    bars()->verticalScrollBar()->setValue(21);
    bars()->selectAt(cellPoint(0, 1), false, false);
    EXPECT_EQ(cursor()->trackIndex(), 2);
}

TEST_F(BarsBagTest, DoubleClickSelectsTheBarUnlessAudioPlays)
{
    host = std::make_unique<testsupport::PlayingHost>();
    show(score(2, 6, host.get()));
    cursor()->moveToTrackAndBarIndex(0, 0);
    mixertest::mouse(bars(), QEvent::MouseButtonDblClick, cellPoint(2, 1).x(), cellPoint(2, 1).y());
    EXPECT_EQ(cursor()->trackIndex(), 1);
    EXPECT_EQ(cursor()->barIndex(), 2);
    EXPECT_TRUE(cursor()->isMultiSelection());

    host->play(*view->document());
    ASSERT_TRUE(host->audio->isPlaying());
    mixertest::mouse(bars(), QEvent::MouseButtonDblClick, cellPoint(4, 0).x(), cellPoint(4, 0).y());
    EXPECT_EQ(cursor()->trackIndex(), 1) << "ignored while playing";
    EXPECT_EQ(cursor()->barIndex(), 2);
    // Drags are ignored too, single clicks still move the cursor.
    mixertest::mouse(bars(), QEvent::MouseButtonPress, cellPoint(1, 0).x(), cellPoint(1, 0).y());
    mixertest::mouse(bars(), QEvent::MouseMove, cellPoint(4, 0).x(), cellPoint(4, 0).y());
    EXPECT_EQ(cursor()->trackIndex(), 0);
    EXPECT_EQ(cursor()->barIndex(), 1);
    host->audio->stop(true);
}

TEST_F(BarsBagTest, TheCursorsTrackIsScrolledIntoTheRows)
{
    show(score(4, 4));
    controler.setVisibleTrackCount(2);
    cursor()->moveToTrackAndBarIndex(3, 2);
    EXPECT_EQ(controler.firstVisibleTrack(), 2);
    EXPECT_EQ(bars()->currentBar(), 2);
    cursor()->moveToTrackAndBarIndex(2, 1);
    EXPECT_EQ(controler.firstVisibleTrack(), 2) << "a track in view changes nothing";
    cursor()->moveToTrackAndBarIndex(0, 1);
    EXPECT_EQ(controler.firstVisibleTrack(), 0);
    EXPECT_EQ(bars()->verticalScrollBar()->value(), 0);
}

} // namespace
