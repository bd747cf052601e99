#include "playback/pianokeyboardfeature.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "os/usersettings.h"
#include "playback/transportrig.h"
#include "support/scorebuilder.h"
#include "wyn/musician.h"

#include <gtest/gtest.h>

#include <QAction>

#include <algorithm>
#include <set>
#include <thread>
#include <tuple>

namespace {

// Three tracks: a guitar with a capo at 2; a piano whose first beat holds an E4 in two voices, a
// D3, and two pitches that no guitar string reaches within 24 frets; a drum kit. (The user
// settings live in the folder that keyboardcontroller_test.cpp registers.)
std::unique_ptr<kv::Score> threeTracks()
{
    testsupport::ScoreBuilder builder;
    builder.bars(2)
        .track("e-gtr6", "Guitar")
        .fill(0, 1, "4@1:0,3:2 4@2:3 2@0:0")
        .track("piano", "Piano")
        .fill(0, 1, "4@64,50,30,100 4@61 2@60")
        .at(0, 1)
        .beats("4@64 4 2")
        .track("drums", "Drums")
        .fill(0, 1, "4@36 4@38 2@42");
    builder.score().track(0)->setCapoFret(2);
    return builder.build();
}

// (string, fret, name, filled) of every marker on the fretboard.
using Marker = std::tuple<int, int, std::string, bool>;
std::set<Marker> fretboardMarkers(Keyboard& keyboard)
{
    std::set<Marker> markers;
    for (const KeyboardNote& note : keyboard.whiteKeyNotes())
        markers.emplace(note.string, note.position, note.name.toStdString(), note.filled);
    return markers;
}

// The feature in a window with the real actions and the panel, attached to a view of the score.
class PianoKeyboardFeatureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userSettings().clear();
        score = threeTracks();
        kv::registerScoreImporters();
        auto loaded = testsupport::loadedDocument(*score);
        ASSERT_TRUE(loaded);
        document = loaded.get();
        view = std::make_unique<DocumentView>(loaded.release(), nullptr);
        window.view = view.get();
        // Both owned by the window.
        panel = new KeyboardController(
            &window.window, {window.form.actionInstrumentPanel, window.form.actionToolsScales});
        feature = new PianoKeyboardFeature(window.services());
        ASSERT_EQ(feature->panel(), panel);
    }
    void TearDown() override { userSettings().clear(); }

    kv::ScoreCursor& cursor() const { return *document->score()->cursor(); }
    kv::Track* track(int index) const { return document->score()->track(index); }
    kv::Note* note(int trackIndex, int bar, int beat, int index, int voice = 0) const
    {
        return track(trackIndex)->bar(bar)->voice(voice)->beat(beat)->note(index);
    }
    wyn::Musician* musician(int index) const { return document->conductor()->getMusician(index); }
    bool filtered(int index) const
    {
        return musician(index)->hasEventFilter(wyn::NoteAutomation_impl::kType);
    }
    void attach() { feature->setDocumentView(view.get()); }

    // Tells the filters of the track's musician, from a worker thread as the engine would, that
    // a note starts or ends.
    void notify(int trackIndex, const kv::Note* source, int key, wyn::AutomationCallBackState state)
    {
        wyn::TimelineNote played;
        played.pitch = key;
        played.source = source;
        wyn::Musician* player = musician(trackIndex);
        std::thread engine([&] { player->notifyNote(played, key, state); });
        engine.join();
    }

    std::unique_ptr<kv::Score> score;
    Document* document = nullptr;
    std::unique_ptr<DocumentView> view;
    testsupport::TransportWindow window;
    KeyboardController* panel = nullptr;
    PianoKeyboardFeature* feature = nullptr;
};

TEST_F(PianoKeyboardFeatureTest, TheFilterFollowsTheCursorsTrackAndGoesOnDetach)
{
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(0, 0));
    attach();
    EXPECT_EQ(feature->filteredTrack(), 0);
    EXPECT_TRUE(filtered(0));
    EXPECT_TRUE(feature->toggleAction()->isEnabled());

    // Another beat of the same track leaves the filter alone.
    ASSERT_TRUE(cursor().moveRight());
    EXPECT_EQ(feature->filteredTrack(), 0);
    EXPECT_TRUE(filtered(0));

    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(2, 1));
    EXPECT_EQ(feature->filteredTrack(), 2);
    EXPECT_FALSE(filtered(0));
    EXPECT_TRUE(filtered(2));
    EXPECT_EQ(panel->keyboard().kind(), Keyboard::KindDrumKit);

    feature->setDocumentView(nullptr);
    EXPECT_EQ(feature->filteredTrack(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(filtered(i)) << i;
    EXPECT_FALSE(feature->toggleAction()->isEnabled());
    EXPECT_EQ(panel->keyboard().whiteKeyNotes().size(), 0u);
}

TEST_F(PianoKeyboardFeatureTest, AtRestTheCursorsBeatIsShownOnTheTracksPicture)
{
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(0, 0));
    attach();
    ASSERT_EQ(panel->keyboard().kind(), Keyboard::KindFretboard);
    // Frets count from the capo at 2: string 1 open is B at fret 2, string 3 at 2 + 2 is B.
    EXPECT_EQ(fretboardMarkers(panel->keyboard()),
              (std::set<Marker>{{1, 2, "B", true}, {3, 4, "B", true}}));

    // With the bar as preview, the other beats come as hollow markers.
    panel->modeIndexChanged(KeyboardController::ShowBeatAndBar);
    EXPECT_EQ(fretboardMarkers(panel->keyboard()), (std::set<Marker>{{1, 2, "B", true},
                                                                     {3, 4, "B", true},
                                                                     {1, 2, "B", false},
                                                                     {3, 4, "B", false},
                                                                     {2, 5, "G", false},
                                                                     {0, 2, "F#", false}}));

    // The piano track on the piano: current keys filled, one marker per key.
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(1, 0));
    panel->modeIndexChanged(KeyboardController::ShowBeat);
    ASSERT_EQ(panel->keyboard().kind(), Keyboard::KindPiano);
    // E4 of both voices once, D3 and E7 on white keys, F#1 on a black one.
    EXPECT_EQ(panel->keyboard().whiteKeyNotes().size(), 3u);
    EXPECT_EQ(panel->keyboard().blackKeyNotes().size(), 1u);
}

TEST_F(PianoKeyboardFeatureTest, APitchedTrackShownAsGuitarSpreadsEqualPitchesAndDropsUnplayable)
{
    panel->typeIndexChanged(KeyboardController::TypeGuitar);
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(1, 0));
    attach();
    ASSERT_EQ(panel->keyboard().kind(), Keyboard::KindFretboard);
    // Highest first, each on the lowest free string that reaches it: E4 of voice 0 on the low E
    // at fret 24, D3 on the A string, E4 of voice 1 on the D string. MIDI 30 lies below the low
    // E and 100 beyond fret 24 of the high E.
    EXPECT_EQ(fretboardMarkers(panel->keyboard()),
              (std::set<Marker>{{0, 24, "E", true}, {1, 5, "D", true}, {2, 14, "E", true}}));

    // A pitched note played while the score plays goes on the string chosen at rest.
    feature->setContext(Playing);
    EXPECT_TRUE(panel->keyboard().whiteKeyNotes().empty());
    const kv::Note* voice1E = note(1, 0, 0, 0, 1);
    notify(1, voice1E, 64, wyn::NoteStarts);
    EXPECT_EQ(fretboardMarkers(panel->keyboard()), (std::set<Marker>{{2, 14, "E", true}}));
    notify(1, voice1E, 64, wyn::NoteEnds);
    EXPECT_TRUE(panel->keyboard().whiteKeyNotes().empty());
}

TEST_F(PianoKeyboardFeatureTest, WhilePlayingTheFilterAddsAndRemovesTheSoundingNotes)
{
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(0, 0));
    attach();
    feature->setContext(Playing);
    EXPECT_TRUE(feature->isAgingTimerActive());
    EXPECT_TRUE(panel->keyboard().whiteKeyNotes().empty()) << "the cursor's notes go";

    const kv::Note* open = note(0, 0, 0, 0);    // string 1, fret 0 above the capo
    const kv::Note* fretted = note(0, 0, 1, 0); // string 2, fret 3 above the capo
    notify(0, open, 47, wyn::NoteStarts);
    notify(0, fretted, 55, wyn::NoteStarts);
    EXPECT_EQ(fretboardMarkers(panel->keyboard()),
              (std::set<Marker>{{1, 2, "B", true}, {2, 5, "G", true}}));
    // Neither another state nor an automation without a note changes anything.
    notify(0, open, 47, wyn::AutomationNone);
    notify(0, nullptr, 47, wyn::NoteEnds);
    EXPECT_EQ(panel->keyboard().whiteKeyNotes().size(), 2u);
    notify(0, open, 47, wyn::NoteEnds);
    EXPECT_EQ(fretboardMarkers(panel->keyboard()), (std::set<Marker>{{2, 5, "G", true}}));

    // An update while playing keeps what sounds.
    feature->refresh();
    EXPECT_EQ(panel->keyboard().whiteKeyNotes().size(), 1u);

    // Piano keys follow the engine's key; drum hits light their kit element.
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(1, 0));
    EXPECT_FALSE(filtered(0));
    notify(1, note(1, 0, 1, 0), 61, wyn::NoteStarts);
    ASSERT_EQ(panel->keyboard().blackKeyNotes().size(), 1u);
    notify(1, note(1, 0, 1, 0), 61, wyn::NoteEnds);
    EXPECT_TRUE(panel->keyboard().blackKeyNotes().empty());

    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(2, 0));
    notify(2, note(2, 0, 1, 0), 38, wyn::NoteStarts);
    const auto lit = [this] {
        int count = 0;
        for (const UnpitchedEntry& entry : panel->keyboard().unpitchedEntries())
            count += entry.active && entry.elementId == 38;
        return count;
    };
    EXPECT_EQ(lit(), 1);
    notify(2, note(2, 0, 1, 0), 38, wyn::NoteEnds);
    EXPECT_EQ(lit(), 0);

    feature->setContext(DocumentActive);
    EXPECT_FALSE(feature->isAgingTimerActive());
}

TEST_F(PianoKeyboardFeatureTest, MinimisingHidesAShownPanelAndRestoringShowsItAgain)
{
    attach();
    QAction* toggle = feature->toggleAction();
    toggle->trigger();
    ASSERT_TRUE(panel->isVisible());
    feature->showDialogMinimized();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->property("IsMinimized").toBool());
    feature->showDialogNormal();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(toggle->isChecked());

    toggle->trigger();
    ASSERT_FALSE(panel->isVisible());
    feature->showDialogMinimized();
    EXPECT_FALSE(panel->property("IsMinimized").toBool());
    feature->showDialogNormal();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(PianoKeyboardFeatureTest, AStoredVisiblePanelIsShownOnAttach)
{
    userSettings().setValue(KeyboardController::VisibilityKey, true);
    attach();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(feature->toggleAction()->isChecked());
}

TEST_F(PianoKeyboardFeatureTest, NextOnTheLastBeatAppendsABar)
{
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(0, 1));
    attach();
    cursor().lastBeat();
    const int bars = document->score()->masterTrack()->barCount();
    emit panel->cursorNextBeat();
    EXPECT_EQ(document->score()->masterTrack()->barCount(), bars + 1);
    EXPECT_EQ(cursor().barIndex(), bars);

    emit panel->cursorPreviousBeat();
    EXPECT_EQ(cursor().barIndex(), bars - 1);
}

} // namespace
