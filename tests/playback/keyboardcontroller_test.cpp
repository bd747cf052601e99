/*
 * Checks the instrument panel in two stages: first the static rules for type choice and screen
 * position and the fret naming of the fretboard setup, then the live widget inside a main window.
 * The widget tests share a fixture that clears the user settings before and after each test,
 * because the panel reads them when it is built and when it is shown, and writes them when its
 * state changes. The tests drive the panel directly and read the outcome back from the settings,
 * the window's actions and the keyboard picture.
 */
#include "playback/keyboardcontroller.h"

#include "audio/usersettingsfolder.h"
#include "featurekit/korvalinwindowform.h"
#include "kv/instrument.h"
#include "kv/score.h"
#include "kv/track.h"
#include "os/usersettings.h"
#include "playback/fretboardsetup.h"
#include "support/scorebuilder.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>

namespace {

// Registering at namespace scope runs during static initialisation, before the tests start, as
// GoogleTest requires of a global environment. GoogleTest takes ownership of the object, so
// nothing here deletes it. The piano keyboard feature tests rely on this registration too.
const testing::Environment* const settingsFolder =
    testing::AddGlobalTestEnvironment(new UserSettingsFolder);

using Fretboard = FretboardSetup;
using Named = FretboardSetup::NamedFret;

// A forced choice overrides the type only for instruments in the stringed or pitched family. A
// drum kit, an unpitched instrument and type 0 come back unchanged whatever the choice.
TEST(KeyboardControllerType, GuitarAndKeyboardChoicesSwapStringedAndPitchedFamilies)
{
    // A guitar carries both family bits, yet the result is a single family: Auto resolves the pair
    // to Stringed, and the keyboard choice to Pitched.
    constexpr int stringed = kv::Instrument::Stringed | kv::Instrument::Pitched; // a guitar
    constexpr int pitched = kv::Instrument::Pitched;
    constexpr int unpitched = kv::Instrument::Unpitched;
    constexpr int kit = kv::Instrument::DrumKitType;
    const struct
    {
        int type;
        KeyboardController::ShowType choice;
        int shown;
    } cases[] = {
        {stringed, KeyboardController::TypeAuto, kv::Instrument::Stringed},
        {stringed, KeyboardController::TypeGuitar, kv::Instrument::Stringed},
        {stringed, KeyboardController::TypeKeyboard, kv::Instrument::Pitched},
        {pitched, KeyboardController::TypeAuto, kv::Instrument::Pitched},
        {pitched, KeyboardController::TypeGuitar, kv::Instrument::Stringed},
        {pitched, KeyboardController::TypeKeyboard, kv::Instrument::Pitched},
        {kit, KeyboardController::TypeGuitar, kit},
        {kit, KeyboardController::TypeKeyboard, kit},
        {unpitched, KeyboardController::TypeGuitar, unpitched},
        {unpitched, KeyboardController::TypeAuto, unpitched},
        {0, KeyboardController::TypeKeyboard, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyboardController::effectiveType(c.type, c.choice), c.shown)
            << std::hex << c.type << " as " << c.choice;
}

// The corner stays at least 20 pixels inside the left and top edges, 300 short of the right edge
// and 200 short of the bottom. QRect counts its last pixel as the edge, so 1280 by 1024 ends at
// 1279 and 1023, which gives the limits 979 and 823.
TEST(KeyboardControllerPlacement, AStoredPositionIsClampedOntoTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    EXPECT_EQ(KeyboardController::clampedPosition({-500, 5000}, screen, screen), QPoint(20, 823));
    EXPECT_EQ(KeyboardController::clampedPosition({5000, -3}, screen, screen), QPoint(979, 20));
    EXPECT_EQ(KeyboardController::clampedPosition({300, 400}, screen, screen), QPoint(300, 400));
    // The right edge is the last screen's, the bottom the panel's own screen's.
    EXPECT_EQ(KeyboardController::clampedPosition({3000, 900}, QRect(1280, 0, 1920, 1080), screen),
              QPoint(2899, 823));
}

// The fret passed in counts from the nut, and the result is the fret that really stops the string.
// With a capo at 2, fret 0 on the A string becomes B at 2, while fret 5 lies above the capo and
// stays D at 5. A partial capo adds to the full one on the strings in its bit mask: 1 + 2 puts the
// low E string on G at 3, and string 2, outside mask 0b11, stops at 1. The banjo's drone starts at
// fret 5, so lower frets give its open G and fret 7 is two semitones higher, A.
TEST(KeyboardControllerNaming, CapoPartialCapoAndDroneRaiseTheFretAndNameWhatSounds)
{
    const kv::GuitarTuning guitar = kv::GuitarTuning::standard(6); // E2 A2 D3 G3 B3 E4
    const kv::GuitarTuning banjo({67, 50, 55, 59, 62});            // drone G4, D3 G3 B3 D4
    const struct
    {
        const char* what;
        Fretboard setup;
        int string;
        int fret;
        Named named;
    } cases[] = {
        {"open string", Fretboard(guitar, 0, 0, 0, false), 0, 0, {"E", 0}},
        {"no capo", Fretboard(guitar, 0, 0, 0, false), 1, 3, {"C", 3}},
        {"under the capo", Fretboard(guitar, 2, 0, 0, false), 1, 0, {"B", 2}},
        {"above the capo", Fretboard(guitar, 2, 0, 0, false), 1, 5, {"D", 5}},
        {"under a partial capo", Fretboard(guitar, 1, 2, 0b11, false), 0, 0, {"G", 3}},
        {"beside a partial capo", Fretboard(guitar, 1, 2, 0b11, false), 2, 0, {"D#", 1}},
        {"partial capo alone", Fretboard(guitar, 0, 2, 0b100, false), 2, 1, {"E", 2}},
        {"open drone", Fretboard(banjo, 0, 0, 0, true), 0, 0, {"G", 5}},
        {"no fret under the drone's nut", Fretboard(banjo, 0, 0, 0, true), 0, 3, {"G", 5}},
        {"fretted drone", Fretboard(banjo, 0, 0, 0, true), 0, 7, {"A", 7}},
        {"drone under a low capo", Fretboard(banjo, 2, 0, 0, true), 0, 2, {"G", 5}},
        {"other banjo string", Fretboard(banjo, 0, 0, 0, true), 1, 0, {"D", 0}},
        {"string 0 without a drone", Fretboard(banjo, 0, 0, 0, false), 0, 0, {"G", 0}},
        {"unknown string", Fretboard(guitar, 0, 0, 0, false), 6, 0, {"", 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.setup.name(c.string, c.fret), c.named)
            << c.what << ": " << c.setup.name(c.string, c.fret).name.toStdString() << " at "
            << c.setup.name(c.string, c.fret).fret;
}

// The panel in a main window with the window's real actions.
class KeyboardControllerWindow : public ::testing::Test
{
protected:
    // The order matters: the settings must be empty before the panel's constructor reads the
    // stored type, and setupUi must have created the actions before they are handed to the panel.
    void SetUp() override
    {
        userSettings().clear();
        form.setupUi(&window);
        // Owned by the window.
        panel =
            new KeyboardController(&window, {form.actionInstrumentPanel, form.actionToolsScales});
    }
    void TearDown() override { userSettings().clear(); }

    QMainWindow window;
    Ui::KorvalinWindow form;
    KeyboardController* panel = nullptr;
};

// With empty settings the panel starts on Auto, so choosing Auto is no change. Nothing may be
// written then, which keeps the key absent until a real choice is made.
TEST_F(KeyboardControllerWindow, ChoosingTheSelectedTypeAgainEmitsAndWritesNothing)
{
    QSignalSpy types(panel, &KeyboardController::showTypeChanged);
    panel->typeIndexChanged(KeyboardController::TypeAuto);
    EXPECT_EQ(types.count(), 0);
    EXPECT_FALSE(userSettings().contains(KeyboardController::TypeKey));

    panel->typeIndexChanged(KeyboardController::TypeGuitar);
    ASSERT_EQ(types.count(), 1);
    EXPECT_EQ(panel->showType(), KeyboardController::TypeGuitar);
    // The choice is stored as the enum's number, so renumbering ShowType would change the meaning
    // of settings already saved.
    EXPECT_EQ(userSettings().value(KeyboardController::TypeKey).toInt(), 1);
    // The next panel starts with the stored type.
    KeyboardController next(&window, {});
    EXPECT_EQ(next.showType(), KeyboardController::TypeGuitar);
}

TEST_F(KeyboardControllerWindow, TheActionFollowsThePanelAndShowingClampsTheStoredPosition)
{
    // The position is written after the panel was built, so the clamped result below shows that it
    // is read on showing, not in the constructor.
    userSettings().setValue(KeyboardController::PositionKey, QPoint(-500, 5000));
    panel->setVisible(true);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(form.actionInstrumentPanel->isChecked());
    // The expected bottom comes from the actual screen, because its size depends on the platform
    // the tests run on.
    const QRect screen = panel->screen()->geometry();
    EXPECT_EQ(panel->pos(), QPoint(20, screen.bottom() - 200));
    EXPECT_TRUE(userSettings().value(KeyboardController::VisibilityKey).toBool());

    // This position lies within the limits, so hiding stores it as it is and the next show brings
    // it back without clamping.
    panel->move(60, 70);
    panel->close(); // the close button hides it the same way
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(form.actionInstrumentPanel->isChecked());
    EXPECT_FALSE(userSettings().value(KeyboardController::VisibilityKey).toBool());
    EXPECT_EQ(userSettings().value(KeyboardController::PositionKey).toPoint(), QPoint(60, 70));

    // Calling show directly, without triggering the action, checks that the action follows the
    // widget and not only the other way round.
    panel->show();
    EXPECT_TRUE(form.actionInstrumentPanel->isChecked());
    EXPECT_EQ(panel->pos(), QPoint(60, 70));
}

// Without a stored position or an earlier show, the panel is centred over its parent window. A
// panel 400 wide would get x = 100 + (1000 - 400) / 2 = 400.
TEST_F(KeyboardControllerWindow, ANeverShownPanelStoresTheCentredPosition)
{
    window.setGeometry(100, 100, 1000, 600);
    panel->storePosition();
    const QPoint stored = userSettings().value(KeyboardController::PositionKey).toPoint();
    EXPECT_EQ(stored, QPoint(100 + (1000 - panel->width()) / 2, 100 + (600 - panel->height()) / 2));
}

TEST_F(KeyboardControllerWindow, ControlsFollowThePicture)
{
    const auto score =
        testsupport::ScoreBuilder().bars(1).track("e-gtr6").track("piano").track("cowbell").build();
    const kv::Track& guitar = *score->track(0);
    panel->showGuitar(&guitar, guitar.tuning(), 2, 0, 0);
    EXPECT_EQ(panel->keyboard().kind(), Keyboard::KindFretboard);
    EXPECT_TRUE(panel->hintText().isEmpty());
    EXPECT_EQ(panel->size(), panel->sizeHint());
    // The panel names what it places: a capo at 2 raises an open string onto it.
    panel->addStrungNote(1, 0, Qt::red, true, false);
    ASSERT_EQ(panel->keyboard().whiteKeyNotes().size(), 1u);
    EXPECT_EQ(panel->keyboard().whiteKeyNotes()[0].position, 2);
    EXPECT_EQ(panel->keyboard().whiteKeyNotes()[0].name, QStringLiteral("B"));

    // Changing the picture on the same panel checks that the hint stays empty and, for the piano,
    // that the panel takes the size of the new picture.
    panel->showUnpitchedInstrument(*score->track(2)->instrument());
    EXPECT_EQ(panel->keyboard().kind(), Keyboard::KindUnpitchedInstrument);
    EXPECT_TRUE(panel->hintText().isEmpty());
    panel->showPiano();
    EXPECT_EQ(panel->keyboard().kind(), Keyboard::KindPiano);
    EXPECT_TRUE(panel->hintText().isEmpty());
    EXPECT_EQ(panel->size(), panel->sizeHint());

    // The user may make the panel larger, and the picture grows with it; not smaller.
    EXPECT_EQ(panel->minimumSize(), panel->sizeHint());
    const QSize larger = panel->sizeHint() + QSize(300, 120);
    panel->resize(larger);
    EXPECT_EQ(panel->size(), larger);
    // The panel is hidden in this test, and Qt holds back the resize event of a hidden widget
    // until it is shown, so the layout has to be run by hand.
    panel->layout()->setGeometry(panel->rect()); // as a resize of the shown panel does
    EXPECT_EQ(panel->keyboard().width(), larger.width());
    EXPECT_GT(panel->keyboard().height(), panel->keyboard().sizeHint().height());
}

TEST_F(KeyboardControllerWindow, PercussionShowsNoChoiceThatMeansNothingForIt)
{
    const auto score = testsupport::ScoreBuilder()
                           .bars(1)
                           .track("e-gtr6")
                           .track("piano")
                           .track("cowbell")
                           .track("drums")
                           .build();
    const auto controls = panel->findChildren<QComboBox*>();
    // The panel holds more than one kind of choice, so the mode box is recognised by the text of
    // its first item. Changing that text means changing it here too.
    const auto mode = std::find_if(controls.begin(), controls.end(), [](const QComboBox* combo) {
        return combo->itemText(0) == QStringLiteral("Show [Beat]");
    });
    ASSERT_NE(mode, controls.end());
    const auto* label = panel->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);

    struct Case
    {
        const char* picture;
        // The lambdas capture the score, the track and the panel by reference and run in the loop
        // below, while all of these are still alive.
        std::function<void()> show;
        bool choices;
    };
    const kv::Track& guitar = *score->track(0);
    const Case cases[] = {
        {"fretboard", [&] { panel->showGuitar(&guitar, guitar.tuning(), 0, 0, 0); }, true},
        {"piano", [&] { panel->showPiano(); }, true},
        {"cowbell", [&] { panel->showUnpitchedInstrument(*score->track(2)->instrument()); }, false},
        {"drum kit", [&] { panel->showDrumKit(*score->track(3)->instrument()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        c.show();
        EXPECT_TRUE(panel->hintText().isEmpty());
        EXPECT_TRUE(label->text().isEmpty());
        // The panel itself is never shown, so isVisible would be false for every child.
        // isVisibleTo asks whether the child would appear if the panel did.
        EXPECT_EQ((*mode)->isVisibleTo(panel), c.choices);
        EXPECT_EQ((*mode)->isEnabled(), c.choices);
        for (const QPushButton* button : panel->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Scales")) {
                EXPECT_EQ(button->isVisibleTo(panel), c.choices);
            }
    }
}

} // namespace
