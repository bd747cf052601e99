/*
 * Tests the mixer's master row against a real document view, in both directions: knob and slider
 * changes must reach the conductor and its volume and pan effect, and automation changes in the
 * score must reach the controls. The row gets its conductor through the controler, which is
 * attached to and detached from the view, so several tests detach and reattach to see what is
 * read, enabled or no longer followed. Volume is a parameter from 0 to 1 that the slider shows in
 * 200 steps.
 */
#include "effects/devirozoeffect.h"
#include "kv/automation.h"
#include "kv/mastertrack.h"
#include "playback/devirozoslidervaluemodifier.h"
#include "playback/mastertrack.h"
#include "playback/mixertestsupport.h"
#include "playback/trackscontroler.h"
#include "playback/volumeslider.h"
#include "widgets/rotaryslider.h"
#include "wyn/conductor.h"
#include "wyn/master.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

namespace {

// The master row of a panel that shows a two-track document.
class MasterRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = mixertest::viewWithTracks(2);
        ASSERT_TRUE(view);
        controler.setDocumentView(view.get());
        row = controler.masterTrack();
        conductor = view->document()->conductor();
        ASSERT_EQ(row->conductor(), conductor);
        // Starts from an unmodified document, so that a later isModified check reports only what
        // the test itself did.
        view->document()->setModified(false);
    }
    // Members are destroyed in reverse order, so the view goes before the controler. Detaching
    // first keeps the controler from holding a pointer to a deleted view.
    void TearDown() override { controler.setDocumentView(nullptr); }

    kv::AutomationContainer& automations()
    {
        return view->document()->score()->masterTrack()->automations();
    }

    // Declared before the controler that is built on it, so it is destroyed after it.
    QWidget parent;
    TracksControler controler{&parent};
    std::unique_ptr<DocumentView> view;
    MasterTrack* row = nullptr;
    wyn::Conductor* conductor = nullptr;
};

// The knob's centre is 70 and ten steps make one semitone: 80 gives +1 and 0 gives -7. Half a
// semitone off centre, at 65 or 75, still counts as 0, for which the label stays empty.
TEST_F(MasterRowTest, DetuneKnobTransposesByWholeSemitones)
{
    struct Case
    {
        int knob;
        float semitones;
        const char* label;
    };
    const Case cases[] = {{0, -7, "-7"}, {60, -1, "-1"}, {65, 0, ""},   {70, 0, ""},
                          {75, 0, ""},   {80, 1, "+1"},  {140, 7, "+7"}};
    // Each case differs from the one before, so the knob reports every change.
    for (const Case& c : cases) {
        row->detuneKnob()->setValue(c.knob);
        EXPECT_FLOAT_EQ(conductor->pitchTransposition(), c.semitones) << c.knob;
        EXPECT_EQ(row->detuneLabelWidget()->text(), QString::fromLatin1(c.label)) << c.knob;
    }
}

TEST_F(MasterRowTest, AttachingReadsTheConductorWithoutSettingIt)
{
    // Set on the conductor itself, so the row can learn of it only by reading the value when it is
    // attached again.
    conductor->setPitchTransposition(-3.0f);
    controler.setDocumentView(nullptr);
    EXPECT_EQ(row->conductor(), nullptr);
    EXPECT_FALSE(row->detuneKnob()->isEnabled());
    EXPECT_FALSE(row->volumeControl()->isEnabled());
    EXPECT_EQ(row->volumeControl()->effect(), nullptr);

    // The spies start after the detach, so they count only signals caused by attaching. The knob
    // must move to 70 - 30 = 40 silently, or its handler would write back to the conductor.
    QSignalSpy knob(row->detuneKnob(), &QAbstractSlider::valueChanged);
    QSignalSpy volume(row->volumeSlider(), &QAbstractSlider::valueChanged);
    controler.setDocumentView(view.get());
    EXPECT_EQ(row->detuneKnob()->value(), 40);
    EXPECT_EQ(row->detuneLabelWidget()->text(), QStringLiteral("-3"));
    EXPECT_TRUE(row->detuneKnob()->isEnabled());
    EXPECT_EQ(knob.count(), 0);
    EXPECT_EQ(volume.count(), 0);
    EXPECT_FALSE(view->document()->isModified());
    DevirozoEffect* volumeAndPan = conductor->getMaster()->getVolumeAndPan();
    EXPECT_EQ(row->volumeControl()->effect(), volumeAndPan);
    EXPECT_EQ(row->panControl()->effect(), volumeAndPan);
    EXPECT_EQ(row->volumeSlider()->value(), int(volumeAndPan->getParameter(0) * 200));
}

TEST_F(MasterRowTest, DoubleClickingTheMasterVolumeActsOnTheEngineAtOnce)
{
    VolumeSlider* slider = row->volumeSlider();
    EXPECT_EQ(slider->maximum(), 200);
    mixertest::mouse(slider, QEvent::MouseButtonDblClick, 40);
    // A jump to the click at x 40 would give 200 * 34 / 79, that is 86. The value 152, or 0.76 of
    // 200, shows that a double click sets a fixed level instead.
    EXPECT_EQ(slider->value(), 152);
    EXPECT_FLOAT_EQ(conductor->getMaster()->getVolumeAndPan()->getParameter(0), 0.76f);
    EXPECT_FALSE(view->document()->isModified()) << "the mixer is no edit";
}

TEST_F(MasterRowTest, AutomatedMasterVolumeDisablesItsSlider)
{
    VolumeSlider* slider = row->volumeSlider();
    // One point is a fixed value, not an automation.
    automations().setAutomation(kv::Automation::MasterVolume, 0, 0.0, 0.5);
    EXPECT_FALSE(row->volumeControl()->isAutomated());
    EXPECT_TRUE(slider->isEnabled());

    // The second point turns the value into an automation, which locks the slider but leaves the
    // pan control alone.
    automations().setAutomation(kv::Automation::MasterVolume, 1, 0.0, 0.25);
    EXPECT_TRUE(row->volumeControl()->isAutomated());
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(row->panControl()->isAutomated());

    // While playing only the automated control is disabled; stopping enables it again.
    controler.setPlayingState();
    EXPECT_FALSE(row->volumeControl()->isEnabled());
    EXPECT_TRUE(row->panControl()->isEnabled());
    controler.setStoppedState();
    // This is the control around the slider, not the slider itself: stopping enables the control
    // although the volume is still automated.
    EXPECT_TRUE(row->volumeControl()->isEnabled());

    // Bypassing frees the slider even though the test removes neither of the points.
    automations().setTypeBypassed(kv::Automation::MasterVolume, true);
    EXPECT_FALSE(row->volumeControl()->isAutomated());
    EXPECT_TRUE(slider->isEnabled());
}

TEST_F(MasterRowTest, AnAutomationChangeAtTheStartMovesTheSliderAndTheEngine)
{
    // The score announces the change itself.
    automations().setAutomation(kv::Automation::MasterVolume, 0, 0.0, 0.3);
    EXPECT_EQ(row->volumeSlider()->value(), 60);
    EXPECT_FLOAT_EQ(conductor->getMaster()->getVolumeAndPan()->getParameter(0), 0.3f);

    // A detached row no longer follows the score.
    controler.setDocumentView(nullptr);
    // The view still belongs to the fixture, so its score can change after the detach. A row that
    // still listened would move to 180.
    automations().setAutomation(kv::Automation::MasterVolume, 0, 0.0, 0.9);
    EXPECT_EQ(row->volumeSlider()->value(), 60);
}

} // namespace
