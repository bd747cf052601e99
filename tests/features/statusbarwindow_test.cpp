// The status bar of a started main window: which cells show in which context, and what they
// say about the edit cursor of an open document.
#include "app/isolatedenvironment.h"
#include "app/windowtesthelper.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "featurekit/featurecontext.h"
#include "features/statusbarfeature.h"
#include "features/statusbaritem.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/rhythmvalue.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"
#include "support/webenginesandbox.h"
#include "widgets/customstatusbar.h"
#include "widgets/scriptedmessagepresenter.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Cell = StatusBarFeature::Cell;

// Icons cannot be compared directly, so they are drawn at one fixed size and compared as images.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

// The icon is created on the first call, not at program start, because drawing needs the
// application object that main() builds. Being static, it also keeps its address, which the
// completeness table stores.
const QIcon& greenIcon()
{
    static const QIcon icon(QStringLiteral(":/icons/kv6/status_bar/statusbar_green.png"));
    return icon;
}

const QIcon& orangeIcon()
{
    static const QIcon icon(QStringLiteral(":/icons/kv6/status_bar/statusbar_orange.png"));
    return icon;
}

class StatusBarWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to happen before the window is made, so that it does not start from settings an
        // earlier test stored.
        QSettings().clear();
        kv::registerScoreImporters();
        window = makeStartedWindow();
        window->resize(1200, 700);
        window->show();
    }

    // Opens a score in a tab and refreshes the features as the window's timer would.
    DocumentView* open(testsupport::ScoreBuilder& builder)
    {
        // The built score is a temporary that is gone after this statement, so tests that edit the
        // score later reach it through the view's cursor.
        auto document = testsupport::loadedDocument(*builder.build(), Korvalin::instance());
        // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded
        // here, null is returned, and the callers stop on their own ASSERT_NE.
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        document->setOrigin(Document::OpenedFile);
        document->setState(Document::Loaded);
        // release() gives up ownership here; the window receives the raw pointer.
        DocumentView* view = window->addDocumentView(document.release(), nullptr);
        refresh();
        return view;
    }
    void refresh() { window->updateUi(true); }

    StatusBarFeature& feature() { return *window->feature<StatusBarFeature>(); }
    StatusBarItem& cell(Cell c) { return *feature().item(c); }
    std::string text(Cell c) { return cell(c).text().toStdString(); }
    CustomStatusBar& bar() { return *feature().statusBar(); }

    std::unique_ptr<KorvalinWindow> window;
};

TEST_F(StatusBarWindowTest, CellsShowOnlyWithADocumentOutsideLoading)
{
    // The library page: no bar.
    EXPECT_FALSE(bar().isVisible());

    testsupport::ScoreBuilder builder;
    builder.bars(2)
        .property(kv::ScoreProperty::Title, "Ember Road")
        .track("e-gtr6", "Lead")
        .fill(0, 1, "4@1:0 4@2:3 4@3:2 4@1:5");
    DocumentView* view = open(builder);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(bar().isVisible());
    for (Cell c :
         {Cell::Page, Cell::TrackName, Cell::BarNumber, Cell::BarCompleteness, Cell::PlayingTime,
          Cell::NoteName, Cell::Tempo, Cell::LoadIcon, Cell::LoadText, Cell::Title})
        EXPECT_TRUE(cell(c).isVisible()) << c;
    EXPECT_EQ(text(Cell::BarNumber), "Bar 001 : 002");
    EXPECT_EQ(text(Cell::Title), "Ember Road");
    // The builder was given no tempo, so this is the default.
    EXPECT_EQ(text(Cell::Tempo), "Tempo : q = 120");
    EXPECT_EQ(cell(Cell::NoteName).width(), 45);

    // Playing: the cursor cells turn grey and lose their tool tips.
    window->setContext(Playing);
    refresh();
    EXPECT_TRUE(cell(Cell::BarNumber).isVisible());
    EXPECT_EQ(cell(Cell::NoteName).toolTip(), QString());
    EXPECT_EQ(cell(Cell::BarCompleteness).toolTip(), QString());
    EXPECT_NE(iconImage(cell(Cell::NoteName).iconButton()->icon()), iconImage(greenIcon()));

    // Loading: reset and hidden, the bar itself stays.
    window->setContext(Loading);
    refresh();
    EXPECT_TRUE(bar().isVisible());
    EXPECT_FALSE(cell(Cell::BarNumber).isVisible());
    EXPECT_FALSE(cell(Cell::Title).isVisible());
    // A hidden cell still has its text, which shows that the cells were reset and not merely
    // hidden.
    EXPECT_EQ(text(Cell::BarNumber), "Bar 000 : 000");

    window->setContext(DocumentActive);
    refresh();
    EXPECT_TRUE(cell(Cell::BarNumber).isVisible());
    // The tool tip that playing had cleared is back.
    EXPECT_EQ(cell(Cell::NoteName).toolTip(), QStringLiteral("No Error(s)"));

    // The library page hides the whole bar.
    window->setContext(LibraryShown);
    // Checked without a refresh: the bar has to go with the context change itself.
    EXPECT_FALSE(bar().isVisible());
}

TEST_F(StatusBarWindowTest, BarCompletenessCountsTheRhythmAboutToBeTyped)
{
    testsupport::ScoreBuilder builder;
    // Gives four bars by index: 0 in 4/4, 1 in 3/4, 2 and 3 in 6/8. Bar 3 gets no beats and serves
    // as the empty bar.
    builder.bars(2).timeSignature(1, 3, 4).bars(2, 6, 8).track("e-gtr6", "Lead");
    builder.at(0).beats("4@1:0 4@2:3 4@3:2");
    builder.at(1).beats("4@1:0 4@2:3 4@3:2");
    builder.at(2).beats("8@1:0 8 8 8 8");
    DocumentView* view = open(builder);
    ASSERT_NE(view, nullptr);
    kv::ScoreCursor* cursor = view->scoreCursor();
    ASSERT_NE(cursor, nullptr);

    struct Case
    {
        const char* what;
        int bar;
        // -1: after the last beat.
        int beat;
        // Of the rhythm about to be typed (kv::RhythmValue).
        int insertValue;
        const char* text;
        const QIcon* icon;
        const char* toolTip;
    };
    // The second number is the bar's length in quarters. The first reads as the filled share of
    // the bar times four: 3.5 of 4 quarters gives 3.5, while a full 3/4 or 6/8 bar gives 4, hence
    // "4:3". The rhythm to be typed is added only when the cursor stands after the last beat, so
    // three quarters plus a half read 5:4, but the same bar with the cursor on a beat reads 3:4.
    // An empty bar stays at 0 even with a quarter waiting.
    const Case cases[] = {
        {"three quarters and a quarter to come", 0, -1, kv::RhythmValue::Quarter, " 4:4  ",
         &greenIcon(), "Complete bar"},
        {"three quarters and an eighth to come", 0, -1, kv::RhythmValue::Eighth, "3.5:4  ",
         &orangeIcon(), "Incomplete bar"},
        {"three quarters, on a beat", 0, 1, kv::RhythmValue::Quarter, " 3:4  ", &orangeIcon(),
         "Incomplete bar"},
        {"three quarters and a half to come", 0, -1, kv::RhythmValue::Half, " 5:4  ", &orangeIcon(),
         "Overfull bar"},
        {"a complete 3/4 bar", 1, 0, kv::RhythmValue::Quarter, " 4:3  ", &greenIcon(),
         "Complete bar"},
        {"five eighths of 6/8 and one to come", 2, -1, kv::RhythmValue::Eighth, " 4:3  ",
         &greenIcon(), "Complete bar"},
        {"an empty bar", 3, -1, kv::RhythmValue::Quarter, " 0:3  ", &orangeIcon(), "Empty bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bar comes first, since the beat position set next counts within it.
        cursor->setBarIndex(c.bar);
        if (c.beat < 0)
            cursor->invalidateBeat();
        else
            cursor->setBeatIndex(c.beat);
        // Set for each row, so that no row depends on the rhythm of the one before.
        cursor->setNextInsertRhythm(kv::RhythmValue(c.insertValue));
        refresh();
        EXPECT_EQ(text(Cell::BarCompleteness), c.text);
        EXPECT_EQ(iconImage(cell(Cell::BarCompleteness).iconButton()->icon()), iconImage(*c.icon));
        // Incomplete, overfull and empty bars share the orange icon; only the tool tip tells them
        // apart.
        EXPECT_EQ(cell(Cell::BarCompleteness).toolTip().toStdString(), c.toolTip);
    }
}

TEST_F(StatusBarWindowTest, AnEmptyBarReadsZero)
{
    testsupport::ScoreBuilder builder;
    builder.bars(1).track("piano", "Keys");
    DocumentView* view = open(builder);
    ASSERT_NE(view, nullptr);
    // A quarter is waiting after the last position, which would add 1 to a bar that has beats;
    // here the count has to stay at 0.
    view->scoreCursor()->setNextInsertRhythm(kv::RhythmValue(kv::RhythmValue::Quarter));
    view->scoreCursor()->invalidateBeat();
    refresh();
    EXPECT_EQ(text(Cell::BarCompleteness), " 0:4  ");
    EXPECT_EQ(iconImage(cell(Cell::BarCompleteness).iconButton()->icon()), iconImage(orangeIcon()));
    EXPECT_EQ(cell(Cell::BarCompleteness).toolTip(), QStringLiteral("Empty bar"));
}

TEST_F(StatusBarWindowTest, TempoAndNumbersFollowTheCursorAndTheScoreAtOnce)
{
    testsupport::ScoreBuilder builder;
    builder.bars(3).anacrusis().tempo(120).track("e-gtr6", "Lead").fill(0, 2, "4@1:0 4 4 4");
    // Position 0.5 is a share of the bar: with four quarters, it falls on beat index 2. Beat 1, at
    // 0.25, still has the old tempo.
    kv::Automation* slower = builder.score().masterTrack()->automations().setAutomation(
        kv::Automation::Tempo, 2, 0.5, 80);
    ASSERT_NE(slower, nullptr);
    // The value is given in this unit already, so the cell shows 80 with a dotted quarter and
    // converts nothing.
    slower->setUnit(kv::Automation::DottedQuarterUnit);
    DocumentView* view = open(builder);
    ASSERT_NE(view, nullptr);
    kv::ScoreCursor* cursor = view->scoreCursor();
    kv::Score& score = *cursor->parentScore();

    struct Case
    {
        int bar;
        int beat;
        const char* barText;
        const char* tempo;
    };
    // The pick-up bar is bar 0; the change takes effect halfway through the last bar.
    const Case cases[] = {
        {0, 0, "Bar 000 : 003", "Tempo : q = 120"},
        {2, 1, "Bar 002 : 003", "Tempo : q = 120"},
        {2, 2, "Bar 002 : 003", "Tempo : q. = 80"},
        {2, -1, "Bar 002 : 003", "Tempo : q. = 80"},
    };
    for (const Case& c : cases) {
        cursor->setBarIndex(c.bar);
        if (c.beat < 0)
            cursor->invalidateBeat();
        else
            cursor->setBeatIndex(c.beat);
        refresh();
        EXPECT_EQ(text(Cell::BarNumber), c.barText) << c.bar << " " << c.beat;
        EXPECT_EQ(text(Cell::Tempo), c.tempo) << c.bar << " " << c.beat;
    }

    // A tempo change and an edit show without waiting for the window's update.
    ASSERT_NE(score.masterTrack()->automations().setAutomation(kv::Automation::Tempo, 2, 0.75, 100),
              nullptr);
    // The last row left the cursor after the final beat of bar 2, so it is past the new change at
    // 0.75. No unit was set on that change, and it reads in quarters.
    EXPECT_EQ(text(Cell::Tempo), "Tempo : q = 100");
    cursor->setBarIndex(1);
    cursor->invalidateBeat();
    cursor->setNextInsertRhythm(kv::RhythmValue(kv::RhythmValue::Quarter));
    refresh();
    // Before the edits the bar counts 4 quarters plus the one to be typed. Without beat 3 that is
    // 3 + 1 = 4, and without beat 2 it is 2 + 1 = 3. Beats are taken from the end so that the
    // indices stay valid, and there is no refresh in between, because the cell has to follow the
    // edit by itself.
    ASSERT_TRUE(cursor->bar()->voice(0)->removeBeat(3));
    EXPECT_EQ(text(Cell::BarCompleteness), " 4:4  ");
    ASSERT_TRUE(cursor->bar()->voice(0)->removeBeat(2));
    EXPECT_EQ(text(Cell::BarCompleteness), " 3:4  ");
}

TEST_F(StatusBarWindowTest, NoteCellNamesTheCursorPosition)
{
    testsupport::ScoreBuilder builder;
    // The beat goes to the drum track, the last one added; the guitar bar stays empty.
    builder.bars(1).track("e-gtr6", "Lead").track("drums", "Kit").at(0).beats("4@38");
    DocumentView* view = open(builder);
    ASSERT_NE(view, nullptr);
    kv::ScoreCursor* cursor = view->scoreCursor();
    // The empty guitar bar in tablature, on the top string.
    cursor->setTrackViewType(2);
    cursor->invalidateBeat();
    refresh();
    // No note is selected, so the cell names the pitch at the cursor's place on the string.
    EXPECT_EQ(text(Cell::NoteName), "E");
    EXPECT_EQ(cell(Cell::NoteName).width(), 45);

    cursor->moveToTrackAndBarIndex(1, 0);
    // The cursor was left without a beat above, and the next line dereferences beat(), so it must
    // be put on one first.
    cursor->firstBeat();
    cursor->selectNote(cursor->beat()->note(0));
    refresh();
    EXPECT_EQ(text(Cell::NoteName), "Snare (Normal)");
    // The width depends on what is named: 45 for a pitch, 150 for the longer drum names.
    EXPECT_EQ(cell(Cell::NoteName).width(), 150);
}

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    // The environment, including the language variables below, has to be set before the
    // application object is built, because Qt reads it while starting. LC_ALL overrides the other
    // locale variables, which keeps the expected number formats and English texts independent of
    // the machine.
    env.apply();
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    // Declared before the application, which takes it by reference, so it is destroyed after it.
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    // Each test closes its own window; without this, the first one to close could make the
    // application quit while later tests still need it.
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
