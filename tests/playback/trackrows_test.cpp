/*
 * Checks the rows of the track panel against a live score: how many rows show, what each displays,
 * and what its buttons and sliders do to playback. show() hands a view to the controler, which
 * builds a row for each track. The tests then work from either side, clicking a row and reading
 * the score, or changing the score and reading the row. The last test renders audio through the
 * document's conductor before and after using a control. A test must call show() before row() or
 * score(), as there are neither rows nor a score without a view.
 */
#include "kv/core.h"
#include "kv/instrumentbank.h"
#include "kv/instrumentcatalogue.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "playback/devirozoslidervaluemodifier.h"
#include "playback/mixertestsupport.h"
#include "playback/tracksbag.h"
#include "playback/trackscontroler.h"
#include "playback/trackview.h"
#include "playback/volumeslider.h"
#include "widgets/rotaryslider.h"
#include "wyn/conductor.h"
#include "wyn/effectschain.h"
#include "wyn/musician.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>
#include <vector>

namespace {

// Writes down the playback states the score announces: one entry per setter call.
struct PlaybackSpy
{
    void onEvent(const kv::evt::TrackPlayback& event)
    {
        calls.emplace_back(event.track, event.state);
    }
    // Pairs of track index and state; the solo and mute test reads 0 as neither, 1 as solo and 2
    // as mute.
    std::vector<std::pair<int, int>> calls;
};

// The panel inside a stand-in for the main window: a top bar 10 pixels high and a document tool
// bar 20 high, which is what the panel measures its room against.
class TrackRowsTest : public ::testing::Test
{
public:
    TrackRowsTest()
    {
        auto* topBar = new QWidget(&window);
        topBar->setObjectName(QStringLiteral("widget_topBar"));
        topBar->setGeometry(0, 0, 100, 10);
        auto* toolbar = new QWidget(&window);
        toolbar->setObjectName(QStringLiteral("widget_documentToolbar"));
        toolbar->setGeometry(0, 10, 100, 20);
        // Far enough down for ten rows.
        controler.mainWidget()->move(0, 400);
    }
    // Detaches the panel and the spy while the view, and with it the score, still lives; the
    // members are destroyed only after this body has run.
    ~TrackRowsTest() override
    {
        controler.setDocumentView(nullptr);
        if (spied)
            spied->signalContainer().disconnect<kv::evt::TrackPlayback>(&spy);
    }

    void show(std::unique_ptr<DocumentView> shown)
    {
        ASSERT_TRUE(shown);
        // Moving into the member deletes the view shown before, even if the panel still holds it;
        // the test that replaces a shown view relies on this order.
        view = std::move(shown);
        controler.setDocumentView(view.get());
        // Cleared last, so a later isModified() check speaks only of what the test did after
        // show().
        view->document()->setModified(false);
    }
    void show(int tracks) { show(mixertest::viewWithTracks(tracks)); }
    kv::Score* score() const { return view->document()->score(); }
    TrackView* row(int position) const
    {
        // The cast holds because this fixture sets no row factory, so the panel makes its own
        // TrackView rows. The position must be below rowCount().
        return static_cast<TrackView*>(controler.tracksBag()->rows().at(position));
    }
    int rowCount() const { return int(controler.tracksBag()->rows().size()); }
    void spyOnPlayback()
    {
        // Remembers the score as a raw pointer, which the destructor uses to disconnect. Call this
        // after show(), and show no other view in the same test afterwards.
        spied = score();
        spied->signalContainer().connect<kv::evt::TrackPlayback>(&spy);
    }
    // Places the panel's top at `y` (the window has no layout that moves it back).
    void placePanel(int y) { controler.mainWidget()->move(0, y); }

    // Members are destroyed from the last to the first: the view goes before the controler, and
    // the controler before the window it was built on.
    QWidget window;
    TracksControler controler{&window};
    std::unique_ptr<DocumentView> view;
    PlaybackSpy spy;
    kv::Score* spied = nullptr;
};

TEST_F(TrackRowsTest, RowsShowNumberedNamesAndNoNameForBlankOnes)
{
    struct Case
    {
        std::vector<std::string> names;
        QStringList expected;
    };
    // A lone track gets no number; from two tracks on, the number is the position plus one. A name
    // made of blanks is replaced by the noname text but still numbered.
    const Case cases[] = {
        {{"Lead"}, {"Lead"}},
        {{"   "}, {"<noname>"}},
        {{"Lead", " "}, {"1. Lead", "2. <noname>"}},
        {{"A", "B", "C"}, {"1. A", "2. B", "3. C"}},
    };
    for (const Case& c : cases) {
        testsupport::ScoreBuilder builder;
        builder.bars(1);
        for (const std::string& name : c.names)
            builder.track("e-gtr6", name);
        show(mixertest::viewOf(*builder.build()));
        ASSERT_EQ(rowCount(), c.expected.size());
        for (int t = 0; t < rowCount(); ++t)
            EXPECT_EQ(row(t)->displayText(), c.expected[t]) << c.names[t];
    }
}

// A view deleted while the panel shows it (its tab closed, or replaced by the next one) takes
// the panel off its score before the score goes: the rows and the panel follow nothing freed.
TEST_F(TrackRowsTest, PanelLetsGoOfAViewDeletedWhileShown)
{
    show(2);
    view.reset();
    EXPECT_EQ(controler.documentView(), nullptr);
    EXPECT_EQ(controler.score(), nullptr);
    EXPECT_EQ(rowCount(), 0);
    // Replaced: the old view is deleted before the panel is given the new one.
    show(3);
    show(1);
    EXPECT_EQ(controler.documentView(), view.get());
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(TrackRowsTest, RowsStartFromTheTrackInTheScore)
{
    testsupport::ScoreBuilder builder;
    builder.bars(1).track("e-gtr6", "Lead").track("drums", "Kit").track("piano", "Keys");
    // State and colour are set before the view exists, so no change event can reach the rows; they
    // have to read the track when they are built.
    builder.score().setTrackPlaybackMute(1);
    builder.score().setTrackPlaybackSolo(2);
    builder.score().setTrackColor(0, 10, 20, 30);
    show(mixertest::viewOf(*builder.build()));

    EXPECT_FALSE(row(0)->soloButton()->isChecked());
    EXPECT_FALSE(row(0)->muteButton()->isChecked());
    EXPECT_TRUE(row(1)->muteButton()->isChecked());
    EXPECT_TRUE(row(2)->soloButton()->isChecked());
    EXPECT_EQ(row(0)->colour(), qRgb(10, 20, 30));
    EXPECT_EQ(row(0)->icon().size(), QSize(24, 16));
    // Every track is shown in the view, so every view button is checked.
    for (int t = 0; t < 3; ++t)
        EXPECT_TRUE(row(t)->viewButton()->isChecked()) << t;

    // The row's volume and pan are the channel strip of the track's musician.
    const wyn::Conductor* conductor = view->document()->conductor();
    ASSERT_TRUE(conductor);
    for (int t = 0; t < 3; ++t) {
        // The pointers are compared, not the values: slider and knob must act on the very effect
        // the musician plays through. Both use one strip and differ only in the parameter, 12 for
        // volume and 11 for pan.
        DevirozoEffect* strip =
            conductor->getMusician(t)->getActiveEffectsChain()->getChannelStrip();
        EXPECT_EQ(row(t)->volumeControl()->effect(), strip);
        EXPECT_EQ(row(t)->volumeControl()->parameter(), 12);
        EXPECT_EQ(row(t)->panControl()->effect(), strip);
        EXPECT_EQ(row(t)->panControl()->parameter(), 11);
    }
    EXPECT_FALSE(view->document()->isModified()) << "binding is not a change";
}

TEST_F(TrackRowsTest, SoloAndMuteClicksCallOneScoreSetterAndEditNothing)
{
    show(2);
    spyOnPlayback();
    const kv::Track* track = score()->track(1);

    row(1)->muteButton()->click();
    EXPECT_EQ(spy.calls, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(track->playbackState(), 2);
    EXPECT_FALSE(view->document()->isModified()) << "who plays is no edit";

    // Solo on a muted track: the score is told once, the mute button is cleared silently.
    row(1)->soloButton()->click();
    EXPECT_EQ(spy.calls.size(), 2u);
    EXPECT_EQ(spy.calls.back(), std::make_pair(1, 1));
    EXPECT_FALSE(row(1)->muteButton()->isChecked());
    EXPECT_FALSE(view->document()->isModified());

    row(1)->soloButton()->click();
    EXPECT_EQ(spy.calls.size(), 3u);
    EXPECT_EQ(spy.calls.back(), std::make_pair(1, 0));
    EXPECT_EQ(track->playbackState(), 0);
    EXPECT_EQ(score()->track(0)->playbackState(), 0) << "the other track is left alone";

    // The tool bar's reset clicks only the rows that are on.
    row(0)->muteButton()->click();
    // The click on row 0 was the fourth entry; the reset adds one more, (0, 0), because row 1 is
    // already unmuted and is skipped.
    controler.resetMute();
    EXPECT_EQ(spy.calls.size(), 5u);
    EXPECT_EQ(spy.calls.back(), std::make_pair(0, 0));
}

TEST_F(TrackRowsTest, ViewButtonShowsAndHidesTheTrackInTheView)
{
    show(3);
    row(1)->viewButton()->click();
    EXPECT_FALSE(view->isTrackVisible(1));
    EXPECT_FALSE(row(1)->viewButton()->isChecked());
    EXPECT_TRUE(view->isTrackVisible(0));
    EXPECT_FALSE(view->document()->isModified()) << "hiding a track is no edit";

    // Switching away and back keeps the hidden track's button off.
    DocumentView* shown = view.get();
    // The view stays alive in the fixture and keeps what is hidden. The rows are dropped when the
    // panel is detached, so the new button for track 1 has to take its state from the view.
    controler.setDocumentView(nullptr);
    controler.setDocumentView(shown);
    EXPECT_FALSE(row(1)->viewButton()->isChecked());
    EXPECT_TRUE(row(2)->viewButton()->isChecked());

    controler.resetView();
    EXPECT_TRUE(view->isTrackVisible(1));
    EXPECT_TRUE(row(1)->viewButton()->isChecked());
}

TEST_F(TrackRowsTest, StoredCountIsCutToTheRoomThenToTheTracks)
{
    struct Case
    {
        int stored;
        int panelY;
        int tracks;
        int expected;
    };
    // Panel top 95 with 3 rows: bottom 213, room (213 - 10 - 20 - 72) / 21 = 5 rows.
    const Case cases[] = {
        {0, 95, 3, 3}, // first open: every track
        {0, 95, 8, 8}, // first open: every track, even more than there is room for
        {7, 95, 3, 3}, // the room allows 5, the score has 3
        {2, 95, 3, 2}, // a stored count within both
    };
    for (const Case& c : cases) {
        auto next = mixertest::viewWithTracks(c.tracks);
        ASSERT_TRUE(next);
        // Zero stands for a document opened for the first time. The count must be set before
        // show(), because the panel reads it when it takes the view.
        next->document()->setPreferredTrackCount(c.stored);
        // Without a document the panel is 56 high. For panelY 95 the move goes to 95 + (119 - 56)
        // = 158, whose bottom edge 158 + 56 - 1 = 213 is that of three rows starting at 95. The
        // room sum is then 111 / 21, cut to 5.
        controler.setDocumentView(nullptr);
        placePanel(c.panelY + (21 * 3 + 56 - controler.mainWidget()->height()));
        show(std::move(next));
        EXPECT_EQ(controler.visibleTrackCount(), c.expected) << c.stored << " " << c.tracks;
        EXPECT_EQ(view->document()->preferredTrackCount(), c.expected);
        EXPECT_FALSE(view->document()->isModified());
    }
}

TEST_F(TrackRowsTest, AddedTrackGrowsThePanelOnlyWhileEveryTrackShowsAndThereIsRoom)
{
    struct Case
    {
        int shownRows;
        int panelY;
        int expectedRows;
    };
    // With three rows the panel is 119 high; from top 95 it has room for 5 rows, from 70 for 4.
    const Case cases[] = {
        {3, 95, 4},
        {3, 70, 3},
        {2, 95, 2},
    };
    for (const Case& c : cases) {
        controler.setDocumentView(nullptr);
        show(3);
        controler.setVisibleTrackCount(c.shownRows);
        // Keeps the bottom edge the same whatever the row count: two rows make 98 pixels, so for
        // panelY 95 the top becomes 95 - (98 - 119) = 116 and the bottom 116 + 98 - 1 = 213, as
        // with three rows from 95.
        placePanel(c.panelY - (controler.mainWidget()->height() - (21 * 3 + 56)));
        // Inserted at position 1, so the old track 1 moves to 2 and its row changes from number 2
        // to 3; the loop below checks that every row knows its new index.
        score()->addTrack("e-gtr6", "New", 1);
        ASSERT_EQ(rowCount(), 4);
        EXPECT_EQ(controler.visibleTrackCount(), c.expectedRows) << c.shownRows << " " << c.panelY;
        EXPECT_EQ(row(1)->displayText(), "2. New");
        EXPECT_EQ(row(2)->displayText(), "3. Guitar 2");
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(row(p)->trackIndex(), p);
    }
}

TEST_F(TrackRowsTest, RemovedTrackLowersTheCountWhenEveryTrackShowed)
{
    for (int shown : {3, 2}) {
        controler.setDocumentView(nullptr);
        show(3);
        controler.setVisibleTrackCount(shown);
        score()->removeTrack(0);
        ASSERT_EQ(rowCount(), 2);
        EXPECT_EQ(controler.visibleTrackCount(), 2) << shown;
        EXPECT_EQ(row(0)->displayText(), "1. Guitar 2");
        EXPECT_EQ(row(1)->trackIndex(), 1);
    }
}

TEST_F(TrackRowsTest, SwapExchangesTheRowsAndRebindsTheirMusicians)
{
    show(2);
    TrackView* first = row(0);
    TrackView* second = row(1);
    score()->swapTracks(0, 1);
    EXPECT_EQ(row(0), second);
    EXPECT_EQ(row(1), first);
    EXPECT_EQ(second->trackIndex(), 0);
    EXPECT_EQ(first->trackIndex(), 1);
    const wyn::Conductor* conductor = view->document()->conductor();
    for (int t = 0; t < 2; ++t) {
        // A row that moved must follow the musician now at its position; otherwise its slider
        // would change the volume of the other track.
        EXPECT_EQ(row(t)->volumeControl()->effect(),
                  conductor->getMusician(t)->getActiveEffectsChain()->getChannelStrip());
    }
}

TEST_F(TrackRowsTest, NameColourAndSoundBankFollowTheScore)
{
    show(2);
    score()->setTrackName(1, "Rhythm");
    EXPECT_EQ(row(1)->displayText(), "2. Rhythm");
    score()->setTrackColor(0, 200, 100, 50);
    EXPECT_EQ(row(0)->colour(), qRgb(200, 100, 50));

    kv::Track* track = score()->track(0);
    const std::string ownBank = track->bankId();
    ASSERT_TRUE(track->bank()) << "the fixture's tracks have their bank";
    // Uses isHidden() rather than isVisible(): the window is never shown, so isVisible() would be
    // false for all of its children.
    EXPECT_TRUE(row(0)->warningButton()->isHidden());

    track->setBankId("no-such-bank");
    EXPECT_FALSE(row(0)->warningButton()->isHidden());
    EXPECT_EQ(row(0)->warningButton()->toolTip(),
              "The track does not have associated\nsoundbank (no-such-bank). Please download "
              "them\nby clicking on KV6 logo\nor by choosing Help menu/updater.\n\n");

    // A bank of another instrument stands in for the missing one.
    const kv::InstrumentBank* pianoBank = nullptr;
    for (const kv::InstrumentBank& bank : kv::Core::instance().instruments().banks()) {
        if (bank.instrumentId() == "piano")
            pianoBank = &bank;
    }
    ASSERT_TRUE(pianoBank);
    controler.setSoundBankShopAddress(QStringLiteral("https://shop.test"));
    track->setBankId(pianoBank->id());
    EXPECT_FALSE(row(0)->warningButton()->isHidden());
    EXPECT_EQ(row(0)->warningButton()->toolTip(),
              QStringLiteral("The %1 soundbank is missing. Update Korvalin or go to "
                             "https://shop.test to buy additional soundbanks for your KV6.")
                  .arg(QString::fromStdString(pianoBank->id())));

    // A library score never warns about a stand-in bank.
    view->document()->setOrigin(Document::LibraryScore);
    track->setBankId(ownBank);
    track->setBankId(pianoBank->id());
    EXPECT_TRUE(row(0)->warningButton()->isHidden());
}

TEST_F(TrackRowsTest, RowStatesFollowThePanelsContext)
{
    show(1);
    // Of the three states set here, only playing runs the meter. The slider stays usable during
    // playback because the volume is not automated.
    controler.setStoppedState();
    EXPECT_TRUE(row(0)->isStopped());
    EXPECT_FALSE(row(0)->volumeControl()->isMeterRunning());
    controler.setPlayingState();
    EXPECT_FALSE(row(0)->isStopped());
    EXPECT_TRUE(row(0)->volumeControl()->isMeterRunning());
    EXPECT_TRUE(row(0)->volumeControl()->isEnabled()) << "not automated";
    controler.setLoadingState();
    EXPECT_FALSE(row(0)->volumeControl()->isMeterRunning());
}

// Energy of both channels over one rendered second from the start of the score.
std::pair<double, double> renderSecond(wyn::Conductor& conductor)
{
    conductor.seekTo(0, utils::rational(0));
    std::vector<float> left(1024), right(1024);
    float* channels[2] = {left.data(), right.data()};
    double l = 0, r = 0;
    // Works in whole blocks: if each comes back full, 43 blocks of 1024 give 44,032 frames, still
    // below 44,100, so a 44th is rendered and the sum covers 45,056.
    for (int rendered = 0; rendered < 44100;) {
        const int n = conductor(channels, 2, 1024);
        // Without new frames the loop would not advance; the energy gathered so far is returned.
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i) {
            l += double(left[i]) * left[i];
            r += double(right[i]) * right[i];
        }
        rendered += n;
    }
    return {l, r};
}

TEST_F(TrackRowsTest, MuteSoloVolumeAndPanChangeWhatIsHeardAtOnce)
{
    struct Case
    {
        const char* name;
        // Takes the fixture as an argument, which needs row() to be public: a test class derived
        // from the fixture cannot reach protected members through a reference to the base.
        std::function<void(TrackRowsTest&)> act;
        // Expected share of the energy left, per channel, against before.
        double leftAtMost;
        double rightAtMost;
        double rightAtLeast;
    };
    // Muting row 0 and soloing row 1 both leave just track 1 to be heard, hence the same limit of
    // 60 percent. Panning left may raise the left channel, so its limit is a loose 10.0, while the
    // right one must fall to 5 percent.
    const Case cases[] = {
        {"mute", [](TrackRowsTest& t) { t.row(0)->muteButton()->click(); }, 0.6, 0.6, 0.0},
        {"solo the other", [](TrackRowsTest& t) { t.row(1)->soloButton()->click(); }, 0.6, 0.6,
         0.0},
        {"volume down",
         [](TrackRowsTest& t) {
             t.row(0)->volumeSlider()->setValue(0);
             t.row(1)->volumeSlider()->setValue(0);
         },
         0.01, 0.01, 0.0},
        {"pan left",
         [](TrackRowsTest& t) {
             t.row(0)->panKnob()->setValue(0);
             t.row(1)->panKnob()->setValue(0);
         },
         10.0, 0.05, 0.0},
    };
    for (const Case& c : cases) {
        controler.setDocumentView(nullptr);
        show(2);
        wyn::Conductor* conductor = view->document()->conductor();
        ASSERT_TRUE(conductor);
        conductor->play();
        const auto [leftBefore, rightBefore] = renderSecond(*conductor);
        // A silent start would let the upper limits pass with 0 on both sides, so both channels
        // must sound first.
        ASSERT_GT(leftBefore, 0.0) << c.name;
        ASSERT_GT(rightBefore, 0.0) << c.name;
        c.act(*this);
        EXPECT_FALSE(view->document()->isModified()) << c.name;
        const auto [leftAfter, rightAfter] = renderSecond(*conductor);
        EXPECT_LE(leftAfter, leftBefore * c.leftAtMost) << c.name;
        EXPECT_LE(rightAfter, rightBefore * c.rightAtMost) << c.name;
        EXPECT_GE(rightAfter, rightBefore * c.rightAtLeast) << c.name;
        conductor->stop();
    }
}

} // namespace
