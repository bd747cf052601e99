/*
 * Tests the mixer's volume slider and the control that ties a slider to one parameter of an
 * effect. The slider turns mouse positions into values. The control passes slider changes on to
 * the bound effect and follows values broadcast by the effect's gui without writing them back.
 * Further tests cover the locale in the tool tip, the locked state of an automated parameter with
 * its click, and the arithmetic of the level meter.
 */
#include "effects/devirozoeffect.h"
#include "effects/gui.h"
#include "playback/devirozoslidervaluemodifier.h"
#include "playback/mixertestsupport.h"
#include "playback/volumeslider.h"
#include "wyn/master.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>

namespace {

using mixertest::mouse;

// The value is (x - 6) / 79 of the range, cut to a whole number: x 8 gives 5 and x 45 gives 98.
// Moves are measured from the last release, so small jitter after a click does not change the
// value.
TEST(VolumeSlider, PressJumpsAndMovesUnderTwoPixelsFromTheLastReleaseAreIgnored)
{
    VolumeSlider slider(QStringLiteral(":/icons/kv6/tracks/slider_inner_normal.png"));
    slider.setRange(0, 200);
    // The pixel positions below hold for the slider's own preferred size, so it is set explicitly.
    slider.resize(slider.sizeHint());

    // The groove starts at x 6 and is 79 long: x 6 is 0, x 85 the maximum.
    mouse(&slider, QEvent::MouseButtonPress, 6);
    EXPECT_EQ(slider.value(), 0);
    mouse(&slider, QEvent::MouseButtonRelease, 6);
    // The mouse helper reports the left button as held for every event but a release, so this
    // counts as a drag although a release came just before.
    mouse(&slider, QEvent::MouseMove, 7);
    EXPECT_EQ(slider.value(), 0) << "a one-pixel move is ignored";
    mouse(&slider, QEvent::MouseMove, 8);
    EXPECT_EQ(slider.value(), int(200.0f * (2.0f / 79.0f)));
    mouse(&slider, QEvent::MouseButtonPress, 45);
    EXPECT_EQ(slider.value(), int(200.0f * (39.0f / 79.0f)));
    // Beyond the groove the value stays within the range.
    mouse(&slider, QEvent::MouseButtonPress, 91);
    EXPECT_EQ(slider.value(), 200);
    mouse(&slider, QEvent::MouseButtonPress, 0);
    EXPECT_EQ(slider.value(), 0);

    // Handle positions: 0 sits at the widget's edge with no fill, the maximum at the groove's end.
    EXPECT_EQ(slider.handleX(), 0);
    slider.setValue(200);
    EXPECT_EQ(slider.handleX(), 79 - 6 + 6);
}

class EffectControlTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: the effect comes from the master,
    // and the control needs the slider. The control goes first, while the effect it may be bound
    // to still exists.
    wyn::Master master;
    DevirozoEffect* effect = master.getVolumeAndPan();
    QSlider* slider = new QSlider(Qt::Horizontal);
    DevirozoSliderValueModifier control{nullptr, 0, slider, QStringLiteral("volGlobalView")};
};

TEST_F(EffectControlTest, TheSliderSetsTheParameterAndTheEditorMovesTheSliderOnly)
{
    // A plain QSlider ends at 99, so the 200 steps come from the control's constructor.
    EXPECT_EQ(slider->maximum(), 200);
    // Unbound, the slider changes nothing in the engine.
    effect->setParameter(0, 0.8f);
    slider->setValue(30);
    EXPECT_FLOAT_EQ(effect->getParameter(0), 0.8f);

    // Binding reads the parameter into the slider: 0.8 * 200 = 160.
    control.setEffect(effect, 0);
    EXPECT_EQ(slider->value(), 160);
    EXPECT_EQ(effect->gui().view(QStringLiteral("volGlobalView")), &control);

    slider->setValue(100);
    EXPECT_FLOAT_EQ(effect->getParameter(0), 0.5f);

    QSignalSpy moved(slider, &QAbstractSlider::valueChanged);
    // The parameter is set first and then reported through the gui, and the slider follows the
    // report. If it emitted valueChanged here, the value would be written to the effect a second
    // time.
    effect->setParameter(0, 0.25f);
    effect->gui().broadcastValue(0, 0.25f);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(moved.count(), 0) << "the setter is not called again";
    // Another parameter's report leaves the slider alone.
    effect->gui().broadcastValue(1, 0.9f);
    EXPECT_EQ(slider->value(), 50);
    // A broadcast only informs the views, so the parameter itself keeps its value.
    EXPECT_FLOAT_EQ(effect->getParameter(1), 0.5f);

    // Rebinding detaches from the old effect's editor.
    wyn::Master other;
    control.setEffect(other.getVolumeAndPan(), 1);
    EXPECT_EQ(effect->gui().viewCount(), 0);
    EXPECT_FALSE(control.toolTipText().isEmpty());
    // The second master is local to this test and is destroyed before the fixture's control, so
    // the control is unbound while that effect still exists.
    control.setEffect(nullptr, 0);
    EXPECT_TRUE(control.toolTipText().isEmpty());
}

TEST_F(EffectControlTest, TheToolTipWritesTheValueAsTheLocaleDoes)
{
    // The default locale is shared by the whole process, so the guard resets it even when the test
    // leaves early.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    control.setEffect(effect, 0);
    effect->setParameter(0, 0.5f);
    const struct
    {
        QLocale locale;
        QString text;
    } cases[] = {{QLocale::c(), QStringLiteral("Volume 0.0 dB")},
                 {QLocale(QLocale::French, QLocale::France), QStringLiteral("Volume 0,0 dB")},
                 {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("Volume 0,0 dB")}};
    for (const auto& c : cases) {
        // The control was bound before the locale changes, so the tool tip text must be formatted
        // anew on each call.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(control.toolTipText(), c.text) << c.locale.name().toStdString();
    }
}

TEST_F(EffectControlTest, AnAutomatedParameterDisablesTheSliderAndItsButtonEmitsOnARealClick)
{
    control.setEffect(effect, 0);
    // The size decides what counts as a click: x 10 and 12 lie inside the control, x 200 outside.
    control.resize(97, 19);
    QSignalSpy dialog(&control, &DevirozoSliderValueModifier::showAutomationDialog);

    // Not automated: presses pass on, no dialog.
    mouse(&control, QEvent::MouseButtonPress, 10);
    mouse(&control, QEvent::MouseButtonRelease, 10);
    EXPECT_EQ(dialog.count(), 0);

    control.setAutomated(true);
    EXPECT_FALSE(slider->isEnabled());
    // No real pointer enters the widget in a test, so the hover is simulated before the button is
    // pressed.
    QEnterEvent enter(QPointF(10, 5), QPointF(10, 5), QPointF(10, 5));
    QCoreApplication::sendEvent(&control, &enter);
    mouse(&control, QEvent::MouseButtonPress, 10);
    mouse(&control, QEvent::MouseButtonRelease, 200);
    EXPECT_EQ(dialog.count(), 0) << "released outside";
    mouse(&control, QEvent::MouseButtonPress, 10);
    mouse(&control, QEvent::MouseButtonRelease, 12);
    // Exactly one signal also shows that the press released outside left nothing pending.
    EXPECT_EQ(dialog.count(), 1);

    control.setAutomated(false);
    EXPECT_TRUE(slider->isEnabled());
    // Stopping a meter that does not run is harmless.
    control.setMeterRunning(false);
    control.setMeterRunning(true);
    control.setMeterRunning(true);
    // Starts are not counted: after two of them, a single stop ends the meter.
    EXPECT_TRUE(control.isMeterRunning());
    control.setMeterRunning(false);
    EXPECT_FALSE(control.isMeterRunning());
}

// The scale is 1.014 to the power of the level, divided by 1.4, and the bar is that share of 79
// pixels: level 1 gives 0.724 and 57 pixels. Level 0 is a case of its own, as the formula would
// give 0.714 where 0 is expected.
TEST(EffectControlMeter, ScaleAndBarLengths)
{
    struct Case
    {
        float level;
        float scale;
        int length;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},
        {1.0f, 1.014f / 1.4f, int(1.014f / 1.4f * 79.0f)},
        {24.2f, 1.0f, 78},
        {1000.0f, std::pow(1.014f, 1000.0f) / 1.4f, 79},
    };
    for (const Case& c : cases) {
        // The tolerance is relative because the scale grows to several hundred thousand at level
        // 1000. For level 0 it becomes zero, so silence must give exactly 0.
        EXPECT_NEAR(DevirozoSliderValueModifier::meterScale(c.level), c.scale, c.scale * 1e-3f)
            << c.level;
        EXPECT_NEAR(DevirozoSliderValueModifier::meterBarLength(c.level), c.length, 1) << c.level;
    }
    // The tolerance of one pixel above would let 80 pass, so the upper limit is checked exactly.
    EXPECT_EQ(DevirozoSliderValueModifier::meterBarLength(1000.0f), 79) << "never past the bar";
}

} // namespace
