/*
 * Tests a window's track features through its real actions, its feature objects and the track
 * properties dialog. Each test gets a fresh window from the fixture, opens a small built score in
 * it, moves the score's cursor and then checks actions, dialog state, staves or the undo stack. A
 * dialog reads the track under the cursor when it is constructed, so the cursor must be moved
 * first. Where a call blocks in a modal dialog, a zero timer is armed beforehand to answer it from
 * inside the dialog's event loop. The application object is made once in main() and shared by
 * every test.
 */
#include "app/isolatedenvironment.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "featurekit/featurecontext.h"
#include "featurekit/korvalinwindowform.h"
#include "features/colorbtn.h"
#include "features/concerttonefeature.h"
#include "features/tracknavigationfeature.h"
#include "features/trackpropertiesdialog.h"
#include "features/trackpropertiesfeature.h"
#include "features/trackswidgetfeature.h"
#include "kv/commandstack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"
#include "playback/devirozoslidervaluemodifier.h"
#include "playback/tracksbag.h"
#include "playback/trackscontroler.h"
#include "playback/trackview.h"
#include "support/scorebuilder.h"

#include "app/windowtesthelper.h"
#include "showndialog.h"
#include "support/webenginesandbox.h"
#include "widgets/scriptedmessagepresenter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// One track to build: the instrument's id and the track's displayed name.
struct TrackSpec
{
    // An id such as "e-gtr6": the string count, where there is one, is the trailing number.
    std::string instrument;
    std::string name;
};

// Builds a two-bar score with one track per spec and loads it into a document, returning null when
// loading fails. `prepare` runs on the score before the document is made from it, so what it sets
// is already there when a view or dialog first looks.
Document* makeDocument(const std::vector<TrackSpec>& tracks,
                       const std::function<void(kv::Score&)>& prepare = {})
{
    kv::registerScoreImporters();
    testsupport::ScoreBuilder builder;
    builder.bars(2);
    for (const TrackSpec& t : tracks)
        builder.track(t.instrument, t.name);
    std::unique_ptr<kv::Score> score = builder.build();
    if (prepare)
        prepare(*score);
    auto document = testsupport::loadedDocument(*score, Korvalin::instance());
    if (!document)
        return nullptr;
    document->setOrigin(Document::OpenedFile);
    document->setState(Document::Loaded);
    // Ownership leaves the unique_ptr here, so the caller must hand the pointer on; open() gives
    // it to the window.
    return document.release();
}

// Clicks `button` of the next message box that opens.
void answerNextMessageBox(QMessageBox::StandardButton button)
{
    // The zero timer fires on the next turn of an event loop. The test itself runs none, so that
    // turn comes inside the message box's own loop. Call this before the code that opens the box,
    // because that code does not return until the box is answered.
    QTimer::singleShot(0, [button] {
        if (auto* box = shownDialog<QMessageBox>())
            box->button(button)->click();
    });
}

// Holds one started window per test. score() and cursor() go through the active view on every
// call, so a pointer kept from before a second open() still belongs to the earlier document.
class TrackFeaturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = makeStartedWindow();
        window->resize(1000, 700);
    }
    void TearDown() override { window.reset(); }

    // Adds a view to the same window without closing earlier ones; tests that call it repeatedly
    // rely on the newest view being the active one. The context is set before the refresh so that
    // action states are computed for an open document.
    DocumentView* open(const std::vector<TrackSpec>& tracks,
                       const std::function<void(kv::Score&)>& prepare = {})
    {
        Document* document = makeDocument(tracks, prepare);
        EXPECT_NE(document, nullptr);
        DocumentView* view = window->addDocumentView(document, nullptr);
        window->setContext(DocumentActive);
        refresh();
        return view;
    }
    void refresh() { window->updateUi(true); }
    Ui::KorvalinWindow& ui() { return *window->ui(); }
    kv::Score* score() { return window->activeDocumentView()->document()->score(); }
    kv::ScoreCursor* cursor() { return score()->cursor(); }
    TrackPropertiesFeature& properties() { return *window->feature<TrackPropertiesFeature>(); }
    // Whether first, previous, next and last are enabled.
    std::vector<bool> navigation()
    {
        return {ui().actionTrackFirst->isEnabled(), ui().actionTrackPrevious->isEnabled(),
                ui().actionTrackNext->isEnabled(), ui().actionTrackLast->isEnabled()};
    }

    std::unique_ptr<KorvalinWindow> window;
};

// Three tracks are the smallest score with a first, a middle and a last position, at indexes 0, 1
// and 2.
const std::vector<TrackSpec> ThreeGuitars = {
    {"e-gtr6", "One"}, {"e-gtr6", "Two"}, {"e-gtr6", "Three"}};

// Walks the cursor 0, 1, 2, 1, 0. On track 0 only next and last are enabled, on track 1 all four
// are, and on track 2 only first and previous are.
TEST_F(TrackFeaturesTest, NavigationIsEnabledWhereAMoveIsPossible)
{
    EXPECT_EQ(ui().actionTrackPrevious->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
    EXPECT_EQ(ui().actionTrackNext->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Down));
    EXPECT_EQ(ui().actionTrackProperties->shortcut(), QKeySequence(Qt::Key_F6));

    open(ThreeGuitars);
    EXPECT_EQ(cursor()->trackIndex(), 0);
    EXPECT_EQ(navigation(), (std::vector<bool>{false, false, true, true}));

    ui().actionTrackNext->trigger();
    EXPECT_EQ(cursor()->trackIndex(), 1);
    EXPECT_EQ(navigation(), (std::vector<bool>{true, true, true, true}));
    ui().actionTrackLast->trigger();
    EXPECT_EQ(cursor()->trackIndex(), 2);
    EXPECT_EQ(navigation(), (std::vector<bool>{true, true, false, false}));
    ui().actionTrackPrevious->trigger();
    EXPECT_EQ(cursor()->trackIndex(), 1);
    ui().actionTrackFirst->trigger();
    EXPECT_EQ(cursor()->trackIndex(), 0);

    // A lone track is both first and last, so no move is left.
    open({{"e-gtr6", "Alone"}});
    EXPECT_EQ(navigation(), (std::vector<bool>{false, false, false, false}));
}

// Calls the feature directly, since the action is disabled on track 0 and triggering a disabled
// action does nothing. The cursor starts on bar 1 so that a jump back to bar 0 would show up as
// well as a change of track.
TEST_F(TrackFeaturesTest, PreviousOnTheFirstTrackKeepsTheCursor)
{
    open(ThreeGuitars);
    cursor()->moveToTrackAndBarIndex(0, 1);
    window->feature<TrackNavigationFeature>()->previous();
    EXPECT_EQ(cursor()->trackIndex(), 0);
    EXPECT_EQ(cursor()->barIndex(), 1);
    EXPECT_EQ(navigation(), (std::vector<bool>{false, false, true, true}));
    // Index 7 lies outside the valid 0 to 2, and the cursor must stay put.
    window->feature<TrackNavigationFeature>()->jumpToTrack(7);
    EXPECT_EQ(cursor()->trackIndex(), 0);
}

TEST_F(TrackFeaturesTest, StringCountsByInstrumentFamily)
{
    struct Case
    {
        QString id;
        QStringList counts;
        QString family;
    };
    // The offered counts depend on the family, not on the track's own count: "s-gtr12" gets 6, 7
    // and 8 although 12 is not among them. Instruments without a choice of strings give an empty
    // list and an empty family.
    const Case cases[] = {
        {"e-gtr7", {"6", "7", "8"}, "e-gtr"},
        {"s-gtr12", {"6", "7", "8"}, "s-gtr"},
        {"n-gtr6", {"6", "7", "8"}, "n-gtr"},
        {"e-bass5", {"4", "5", "6", "7"}, "e-bass"},
        {"a-bass4", {"4", "5", "6"}, "a-bass"},
        {"bnj5", {"4", "5", "6"}, "bnj"},
        {"piano", {}, ""},
        {"ukulele", {}, ""},
    };
    for (const Case& c : cases) {
        // Starts with a wrong value so that the empty family expected for "piano" and "ukulele"
        // proves the function clears the output instead of leaving it untouched.
        QString family = QStringLiteral("stale");
        EXPECT_EQ(TrackPropertiesDialog::stringCountChoices(c.id, &family), c.counts)
            << c.id.toStdString();
        EXPECT_EQ(family, c.family) << c.id.toStdString();
    }

    // The dialog on a 7-string guitar offers 6, 7 and 8 with 7 chosen; 8 makes "e-gtr8".
    open({{"e-gtr7", "Seven"}, {"bnj5", "Banjo"}, {"piano", "Keys"}});
    {
        TrackPropertiesDialog dialog(cursor());
        QComboBox* counts = dialog.stringCountComboBox();
        EXPECT_TRUE(dialog.isStringCountEditable());
        EXPECT_EQ(counts->count(), 3);
        EXPECT_EQ(counts->currentText(), "7");
        counts->setCurrentText("8");
        EXPECT_EQ(dialog.stringCount(), 8u);
        // The new id is the family followed by the chosen count: "e-gtr" and 8.
        EXPECT_EQ(dialog.instrumentId(), "e-gtr8");
    }
    cursor()->moveToTrackIndex(1);
    {
        TrackPropertiesDialog dialog(cursor());
        dialog.stringCountComboBox()->setCurrentText("6");
        EXPECT_EQ(dialog.instrumentId(), "bnj6");
    }
    cursor()->moveToTrackIndex(2);
    {
        TrackPropertiesDialog dialog(cursor());
        EXPECT_FALSE(dialog.isStringCountEditable());
        for (auto staff : {TrackPropertiesDialog::Slash, TrackPropertiesDialog::Standard,
                           TrackPropertiesDialog::Tablature})
            EXPECT_FALSE(dialog.staffCheckBox(staff)->isEnabled());
    }
}

// A transposition is a note from 0 to 11 above C plus a whole number of octaves, so negative
// values round down to the lower octave: -2 is 10 - 12, shown as Bb one octave lower, and -20 is 4
// - 24, E two octaves lower.
TEST_F(TrackFeaturesTest, TranspositionSplitsIntoNoteAndOctave)
{
    struct Case
    {
        int semitones;
        const char* note;
        const char* octave;
    };
    const Case cases[] = {
        {-2, "Bb", "One octave lower"},  {12, "C", "One octave higher"},   {0, "C", "Same octave"},
        {-20, "E", "Two octaves lower"}, {30, "Gb", "Two octaves higher"}, {7, "G", "Same octave"},
    };
    for (const Case& c : cases) {
        open({{"e-gtr6", "Lead"}}, [&](kv::Score& s) {
            s.track(0)->setStandardNotationSounding({"", c.semitones});
        });
        TrackPropertiesDialog dialog(cursor());
        EXPECT_EQ(dialog.noteNameComboBox()->currentText(), c.note) << c.semitones;
        EXPECT_EQ(dialog.octaveComboBox()->currentText(), c.octave) << c.semitones;
        EXPECT_EQ(dialog.transposition(), c.semitones);
    }
    // Every transposition from two octaves down to almost three up comes back unchanged.
    for (int t = -24; t <= 35; ++t) {
        const auto [note, octave] = TrackPropertiesDialog::splitTransposition(t);
        // Semitones for each octave index, from two octaves higher down to two lower. The tested
        // limits are the ends of what this can express: 0 - 24 = -24 and 11 + 24 = 35.
        const int octaves[] = {24, 12, 0, -12, -24};
        EXPECT_EQ(note + octaves[octave], t);
        EXPECT_TRUE(note >= 0 && note <= 11) << t;
    }
}

// Track 0 keeps the colour it was built with, which the catalogue holds; track 1 is given
// 0x123456, which must land on the custom button instead.
TEST_F(TrackFeaturesTest, PaletteChecksTheTrackColourOrTheCustomSwatch)
{
    open({{"e-gtr6", "Lead"}, {"e-gtr6", "Odd"}},
         [](kv::Score& s) { s.setTrackColor(1, 0x12, 0x34, 0x56); });
    {
        TrackPropertiesDialog dialog(cursor());
        const QList<ColorBtn*> swatches = dialog.swatches();
        ASSERT_GT(swatches.size(), 2);
        QStringList texts;
        // Leaves out the last swatch, so the order and uniqueness checks cover just those before
        // it.
        for (const ColorBtn* swatch : swatches.mid(0, swatches.size() - 1))
            texts << QString::fromLatin1(swatch->colourText());
        QStringList sorted = texts;
        sorted.sort();
        EXPECT_EQ(texts, sorted) << "ordered by colour text";
        // removeDuplicates() returns how many entries it removed, so 0 means the colours were
        // distinct. It may change the list, so the comparison with the sorted copy comes first.
        EXPECT_EQ(texts.removeDuplicates(), 0);
        int checked = 0;
        for (const ColorBtn* swatch : swatches)
            checked += swatch->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1);
        EXPECT_FALSE(dialog.customColorButton()->isChecked()) << "the catalogue colour";
    }
    cursor()->moveToTrackIndex(1);
    TrackPropertiesDialog dialog(cursor());
    EXPECT_TRUE(dialog.customColorButton()->isChecked());
    EXPECT_EQ(dialog.customColorButton()->colourText(), QByteArray("123456"));
    EXPECT_EQ(dialog.customColorButton()->text(), "...");
    EXPECT_EQ(dialog.color(), QColor(0x12, 0x34, 0x56));

    // Choosing a swatch changes the colour.
    ColorBtn* first = dialog.swatches().first();
    first->click();
    EXPECT_EQ(dialog.color(), first->colour());
    // Colour text is six lowercase hex digits, red, green, blue, without a leading '#': ff, 80, 00
    // is 255, 128, 0.
    EXPECT_EQ(ColorBtn::colourOf("ff8000"), QColor(255, 128, 0));
    EXPECT_EQ(ColorBtn::textOf(QColor(255, 128, 0)), QByteArray("ff8000"));
}

// Clearing the last shown staff switches the other one on. With slash off throughout, the test
// clears tablature while standard is already off, then standard while tablature is off, to cover
// both directions.
TEST_F(TrackFeaturesTest, AtLeastOneStaffStaysShown)
{
    open({{"e-gtr6", "Lead"}});
    TrackPropertiesDialog dialog(cursor());
    QCheckBox* slash = dialog.staffCheckBox(TrackPropertiesDialog::Slash);
    QCheckBox* standard = dialog.staffCheckBox(TrackPropertiesDialog::Standard);
    QCheckBox* tab = dialog.staffCheckBox(TrackPropertiesDialog::Tablature);
    slash->setChecked(false);
    standard->setChecked(true);
    tab->setChecked(true);
    const QImage bothShown = dialog.previewImage();

    standard->setChecked(false);
    EXPECT_TRUE(tab->isChecked());
    EXPECT_NE(dialog.previewImage(), bothShown) << "the hidden staff is greyed";
    tab->setChecked(false);
    EXPECT_TRUE(standard->isChecked()) << "switching tablature off brings standard back";
    standard->setChecked(false);
    EXPECT_TRUE(tab->isChecked());
}

// Texts of the undoable commands pushed since `from`, newest last (undoes them to read them).
std::vector<std::string> commandsSince(kv::Score& score, int from)
{
    std::vector<std::string> texts;
    while (score.commandStack().index() > from) {
        // undoText() names the command that the next undo() takes back, so it must be read first.
        // Commands come off newest first; inserting at the front restores the order in which they
        // were pushed.
        texts.insert(texts.begin(), score.commandStack().undoText());
        score.commandStack().undo();
    }
    return texts;
}

// Each case changes one thing and expects exactly the matching command, or none. Reading the
// commands undoes them, so the next case starts from the same score.
TEST_F(TrackFeaturesTest, OnlyChangedPropertiesAreSet)
{
    open({{"e-gtr6", "Lead"}, {"piano", "Keys"}});
    struct Case
    {
        int track;
        const char* what;
        std::function<void(TrackPropertiesDialog&)> change;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {0, "nothing", [](TrackPropertiesDialog&) {}, {}},
        {0,
         "name",
         [](TrackPropertiesDialog& d) { d.fullNameLineEdit()->setText("Solo"); },
         {"Track name"}},
        {0,
         "short name",
         [](TrackPropertiesDialog& d) { d.shortNameLineEdit()->setText("S"); },
         {"Track short name"}},
        {0,
         "colour",
         [](TrackPropertiesDialog& d) {
             // Gives the swatch a colour of its own before the click, since the first catalogue
             // colour might be the track's current one and then nothing would change.
             ColorBtn* swatch = d.swatches().first();
             swatch->setColourText("010203");
             swatch->click();
         },
         {"Track colour"}},
        {0,
         "slash",
         [](TrackPropertiesDialog& d) {
             // Toggles instead of setting a fixed value, so that the box changes whatever state it
             // began in.
             QCheckBox* box = d.staffCheckBox(TrackPropertiesDialog::Slash);
             box->setChecked(!box->isChecked());
         },
         {"Slash"}},
        // A piano offers no staff boxes: renaming it keeps its staves.
        {1,
         "piano name",
         [](TrackPropertiesDialog& d) { d.fullNameLineEdit()->setText("Grand"); },
         {"Track name"}},
    };
    for (const Case& c : cases) {
        cursor()->moveToTrackIndex(c.track);
        const int before = score()->commandStack().index();
        TrackPropertiesDialog dialog(cursor());
        c.change(dialog);
        // Applies the dialog's values directly, without ever showing it.
        properties().applyDialog(dialog);
        EXPECT_EQ(commandsSince(*score(), before), c.commands) << c.what;
    }
}

// The cases run in sequence on one score, each starting from the staves the previous one left. The
// choice must reach the track itself, its group in every view, and a dialog constructed
// afterwards.
TEST_F(TrackFeaturesTest, StaffChoicesApplyToEveryViewAndTheDialogShowsThem)
{
    open({{"e-gtr6", "Lead"}});
    const struct
    {
        const char* what;
        bool standard;
        bool tab;
    } cases[] = {
        {"tablature only", false, true}, {"notation only", true, false}, {"both", true, true}};
    kv::ScoreViewCollection& views = score()->views();
    ASSERT_GE(views.count(), 2); // the full score and the track's own view
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrackPropertiesDialog dialog(cursor());
        dialog.staffCheckBox(TrackPropertiesDialog::Slash)->setChecked(false);
        dialog.staffCheckBox(TrackPropertiesDialog::Standard)->setChecked(c.standard);
        dialog.staffCheckBox(TrackPropertiesDialog::Tablature)->setChecked(c.tab);
        properties().applyDialog(dialog);

        for (int v = 0; v < views.count(); ++v) {
            const kv::TrackViewGroup* group = views.view(v)->trackViewGroupOfTrack(0);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->hasStandardNotation(), c.standard) << v;
            EXPECT_EQ(group->hasTablature(), c.tab) << v;
        }
        EXPECT_EQ(score()->track(0)->hasStandardNotation(), c.standard);
        TrackPropertiesDialog again(cursor());
        EXPECT_EQ(again.staffCheckBox(TrackPropertiesDialog::Standard)->isChecked(), c.standard);
        EXPECT_EQ(again.staffCheckBox(TrackPropertiesDialog::Tablature)->isChecked(), c.tab);
    }

    // Undo gives the staves back as they were before the last change.
    score()->commandStack().undo(); // tablature back off
    // The last case went from notation only to both staves, so undoing it leaves standard notation
    // without tablature.
    const kv::TrackViewGroup* shown = views.view(0)->trackViewGroupOfTrack(0);
    EXPECT_TRUE(shown->hasStandardNotation());
    EXPECT_FALSE(shown->hasTablature());
}

// Changing the string count asks for confirmation. Cancel must drop only the instrument change,
// while the colour and transposition from the same dialog still apply; Yes applies all three.
TEST_F(TrackFeaturesTest, CancellingTheStringCountKeepsTheInstrumentAndAppliesTheRest)
{
    for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Yes}) {
        open({{"e-gtr6", "Lead"}});
        kv::Track* track = score()->track(0);
        TrackPropertiesDialog dialog(cursor());
        dialog.stringCountComboBox()->setCurrentText("7");
        ColorBtn* other = dialog.swatches().first();
        other->click();
        // Note index 10 with octave index 3 gives 10 - 12 = -2 semitones, the value expected
        // below.
        dialog.noteNameComboBox()->setCurrentIndex(10);
        dialog.octaveComboBox()->setCurrentIndex(3);
        // Must be armed before applyDialog(), which blocks in the question box until it is
        // answered.
        answerNextMessageBox(answer);
        properties().applyDialog(dialog);
        EXPECT_EQ(track->instrument()->id(), answer == QMessageBox::Yes ? "e-gtr7" : "e-gtr6");
        EXPECT_EQ(QColor(track->color()[0], track->color()[1], track->color()[2]), other->colour());
        EXPECT_EQ(track->standardNotationSounding().semitones, -2);
    }
}

TEST_F(TrackFeaturesTest, DialogRunsFromTheActionAndFromATrackRow)
{
    open(ThreeGuitars);
    EXPECT_TRUE(ui().actionTrackProperties->isEnabled());
    // Armed before the trigger, because the action runs the dialog modally: trigger() returns only
    // after accept() has closed it, and the new name can then be checked.
    QTimer::singleShot(0, [] {
        if (auto* dialog = shownDialog<TrackPropertiesDialog>()) {
            dialog->fullNameLineEdit()->setText("Renamed");
            dialog->accept();
        }
    });
    ui().actionTrackProperties->trigger();
    EXPECT_EQ(score()->track(0)->name(), "Renamed");

    // The tracks panel's request (a double click on a row's name) opens it too.
    bool shown = false;
    // The flag is set only when a dialog was really found; without it, a request that opened
    // nothing would pass unnoticed.
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = shownDialog<TrackPropertiesDialog>()) {
            shown = true;
            dialog->reject();
        }
    });
    window->tracksControler()->showTrackInfo();
    EXPECT_TRUE(shown);

    window->setContext(Playing);
    EXPECT_FALSE(ui().actionTrackProperties->isEnabled());
    window->setContext(DocumentActive);
    EXPECT_TRUE(ui().actionTrackProperties->isEnabled());
}

// Switching to Playing must start the row's meter, and going back to DocumentActive must stop it.
// The same row pointer is used throughout, so the context changes must keep the row alive.
TEST_F(TrackFeaturesTest, TracksPanelFollowsTheContexts)
{
    open(ThreeGuitars);
    EXPECT_TRUE(window->feature<TracksWidgetFeature>()->isInitialised());
    auto* row = static_cast<TrackView*>(window->tracksControler()->tracksBag()->rows().first());
    window->setContext(Playing);
    EXPECT_TRUE(row->volumeControl()->isMeterRunning());
    EXPECT_FALSE(row->isStopped());
    window->setContext(DocumentActive);
    EXPECT_TRUE(row->isStopped());
    EXPECT_FALSE(row->volumeControl()->isMeterRunning());
}

// Checks both directions: the action changes the score, and a change made on the score shows in
// the action after a refresh.
TEST_F(TrackFeaturesTest, ConcertToneRoundTrip)
{
    open({{"e-gtr6", "Lead"}});
    QAction* concert = ui().actionConcertTone;
    ASSERT_TRUE(concert->isEnabled());
    concert->trigger();
    EXPECT_TRUE(score()->modelPrivate()->concertTone());

    // Created after the first trigger, so it counts only what follows. The refreshes must update
    // the check mark without emitting triggered(), which would look like a user's request and act
    // on the score again.
    QSignalSpy triggered(concert, &QAction::triggered);
    score()->setConcertTone(false);
    refresh();
    EXPECT_FALSE(concert->isChecked());
    score()->setConcertTone(true);
    refresh();
    EXPECT_TRUE(concert->isChecked());
    EXPECT_EQ(triggered.count(), 0);
}

} // namespace

// The order matters: the sandbox switch, the isolated environment and the locale are set before
// the application object is constructed, so that it starts up with them.
int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    env.apply();
    // The tests compare English texts such as "Same octave" and "Track name", so the language must
    // not come from the machine's own settings.
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    // Declared before the application, which receives it by reference, so that it is destroyed
    // after it.
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    // Every test destroys its window; closing the last one must not ask the shared application to
    // quit while more tests are to run.
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
