// The transport's loop and speed trainer, its loop dialog and its controls on the transport bar.
#include "playback/transportrig.h"

#include "audio/usersettingsfolder.h"
#include "kv/score.h"
#include "os/usersettings.h"
#include "playback/relativetempo.h"
#include "support/scorebuilder.h"
#include "widgets/checkboxcombobox.h"
#include "widgets/custom2imgstatetoolbutton.h"
#include "widgets/loopdialog.h"
#include "wyn/instrument.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

const auto* const kSettings = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

// The transport with its loop dialog answered by a script instead of a person.
class ScriptedTransport : public TransportFeature
{
public:
    using TransportFeature::TransportFeature;

    std::function<int(LoopDialog&)> answer;
    int dialogs = 0;

protected:
    int runLoopDialog(LoopDialog& dialog) override
    {
        ++dialogs;
        return answer ? answer(dialog) : int(QDialog::Rejected);
    }
};

using Rig = testsupport::TransportRig<testsupport::SpyDocument, ScriptedTransport>;

std::unique_ptr<kv::Score> twoBars()
{
    return testsupport::ScoreBuilder()
        .bars(2)
        .track("e-gtr6", "Lead")
        .fill(0, 1, "4@1:0 4@2:3 4@1:2 4@3:1")
        .build();
}

QVariant stored(const char* key)
{
    return userSettings().value(QLatin1String(key));
}

// How far apart two pictures are: the mean difference of their channels (large when the sizes
// differ).
double distance(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1e9;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * x.width() * x.height());
}

QImage barPicture(const char* name)
{
    return QImage(QStringLiteral(":/barre_bas/icons/kv6/barre_bas/") + QLatin1String(name));
}

// The button as drawn, closer to `expected` than to `other`.
void expectDrawnAs(QWidget& button, const char* expected, const char* other)
{
    // Drawn without the window's background, as the button itself paints.
    QImage drawn(button.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    button.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_LT(distance(drawn, barPicture(expected)), 2.0) << expected;
    EXPECT_LT(distance(drawn, barPicture(expected)), distance(drawn, barPicture(other)))
        << "drawn as " << other << " instead of " << expected;
}

class TransportBarTest : public ::testing::Test
{
protected:
    void SetUp() override { userSettings().clear(); }
    void TearDown() override
    {
        rig.reset();
        userSettings().clear();
    }

    void makeRig()
    {
        score = twoBars();
        rig = std::make_unique<Rig>(*score);
        ASSERT_TRUE(rig->view);
    }
    wyn::Conductor& conductor() const { return *rig->document->conductor(); }
    QAction* action(const char* name) const { return rig->window.action(name); }

    std::unique_ptr<kv::Score> score;
    std::unique_ptr<Rig> rig;
};

// The loop button: a running loop is switched off without a question; otherwise the dialog opens
// with the stored choices, and only an accepted answer is stored and given to the conductor. The
// loop action and the conductor follow the settings afterwards.
TEST_F(TransportBarTest, LoopButton)
{
    struct Case
    {
        const char* name;
        bool looping;                           // the conductor loops before the press
        std::function<int(LoopDialog&)> answer; // null: no dialog expected
        bool loop, trainer, repeatedCountDown;  // stored and in the conductor afterwards
        std::optional<float> from;              // the trainer's first speed when stored
    };
    auto choose = [](const char* mode, bool repeatCountDown, int from = 0, int to = 0, int step = 0,
                     int laps = 0) {
        return [=](LoopDialog& dialog) {
            dialog.findChild<QRadioButton*>(QLatin1String(mode))->click();
            if (from) {
                dialog.findChild<QSpinBox*>("from")->setValue(from);
                dialog.findChild<QSpinBox*>("to")->setValue(to);
                dialog.findChild<QSpinBox*>("step")->setValue(step);
                dialog.findChild<QSpinBox*>("laps")->setValue(laps);
            }
            dialog.findChild<QCheckBox*>("repeatedCountdown")->setChecked(repeatCountDown);
            return int(QDialog::Accepted);
        };
    };
    const Case cases[] = {
        {"looping: off without a dialog", true, nullptr, false, false, false, std::nullopt},
        {"simple loop", false, choose("simpleLoop", true), true, false, true, std::nullopt},
        {"speed trainer", false, choose("speedTrainerLoop", false, 60, 120, 20, 3), true, true,
         false, 0.6f},
        {"cancelled", false, [](LoopDialog&) { return int(QDialog::Rejected); }, false, false,
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        userSettings().clear();
        makeRig();
        // Attaching switched the loop on (the default); a stopped loop asks.
        ASSERT_TRUE(conductor().isLoopEnabled());
        if (!c.looping) {
            conductor().enableLoop(false);
            userSettings().setValue("TransportBar/LoopActivated", false);
        }
        rig->transport->answer = c.answer;
        action("actionSoundRepeat")->trigger();

        EXPECT_EQ(rig->transport->dialogs, c.answer ? 1 : 0);
        EXPECT_EQ(stored("TransportBar/LoopActivated").toBool(), c.loop);
        EXPECT_EQ(stored("TransportBar/SpeedTrainerActivated").toBool(), c.trainer);
        EXPECT_EQ(stored("TransportBar/RepeatedCountDownEnabled").toBool(), c.repeatedCountDown);
        EXPECT_EQ(conductor().isLoopEnabled(), c.loop);
        EXPECT_EQ(conductor().isSpeedTrainerEnabled(), c.trainer);
        EXPECT_EQ(conductor().isRepeatedCountDownEnabled(), c.repeatedCountDown);
        EXPECT_EQ(action("actionSoundRepeat")->isChecked(), c.loop);
        if (c.from) {
            EXPECT_FLOAT_EQ(stored("TransportBar/SpeedTrainerFrom").toFloat(), *c.from);
            EXPECT_FLOAT_EQ(stored("TransportBar/SpeedTrainerTo").toFloat(), 1.2f);
            EXPECT_FLOAT_EQ(stored("TransportBar/SpeedTrainerStep").toFloat(), 0.2f);
            EXPECT_EQ(stored("TransportBar/SpeedTrainerLaps").toUInt(), 3u);
            EXPECT_FLOAT_EQ(conductor().speedTrainerCurrentFactor(), *c.from);
        } else {
            EXPECT_FALSE(stored("TransportBar/SpeedTrainerFrom").isValid());
        }
        rig.reset();
    }
}

// A speed or a number of laps stored by hand or damaged opens the dialog with the key's default.
TEST_F(TransportBarTest, TheDialogShowsTheDefaultOfADamagedChoice)
{
    const struct
    {
        const char* key;
        const char* stored;
        const char* field;
        int shown;
    } cases[] = {
        {"TransportBar/SpeedTrainerFrom", "0", "from", 50},
        {"TransportBar/SpeedTrainerTo", "1e9", "to", 100},
        {"TransportBar/SpeedTrainerTo", "fast", "to", 100},
        {"TransportBar/SpeedTrainerStep", "nan", "step", 10},
        {"TransportBar/SpeedTrainerStep", "-2", "step", 10},
        {"TransportBar/SpeedTrainerLaps", "99999", "laps", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.stored);
        userSettings().clear();
        userSettings().setValue("TransportBar/LoopActivated", false);
        userSettings().setValue(c.key, QString::fromLatin1(c.stored));
        makeRig();
        int shown = -1;
        rig->transport->answer = [&](LoopDialog& dialog) {
            shown = dialog.findChild<QSpinBox*>(c.field)->value();
            return int(QDialog::Rejected);
        };
        action("actionSoundRepeat")->trigger();
        EXPECT_EQ(shown, c.shown);
        rig.reset();
    }
}

// The dialog opens with the stored choices; cancelling it keeps them all.
TEST_F(TransportBarTest, TheDialogShowsTheStoredChoicesAndCancelKeepsThem)
{
    userSettings().setValue("TransportBar/LoopActivated", false);
    userSettings().setValue("TransportBar/SpeedTrainerActivated", true);
    userSettings().setValue("TransportBar/SpeedTrainerFrom", 0.7f);
    userSettings().setValue("TransportBar/SpeedTrainerTo", 1.1f);
    userSettings().setValue("TransportBar/SpeedTrainerStep", 0.05f);
    userSettings().setValue("TransportBar/SpeedTrainerLaps", 150u);
    userSettings().setValue("TransportBar/RepeatedCountDownEnabled", true);
    makeRig();
    ASSERT_FALSE(conductor().isLoopEnabled());
    // The trainer is a kind of loop: with the loop off the music keeps its own speed.
    EXPECT_FALSE(conductor().isSpeedTrainerEnabled());
    rig->transport->answer = [](LoopDialog& dialog) {
        EXPECT_EQ(dialog.mode(), LoopDialog::SpeedTrainer);
        EXPECT_EQ(dialog.findChild<QSpinBox*>("from")->value(), 70);
        EXPECT_EQ(dialog.findChild<QSpinBox*>("to")->value(), 110);
        EXPECT_EQ(dialog.findChild<QSpinBox*>("step")->value(), 5);
        EXPECT_EQ(dialog.findChild<QSpinBox*>("laps")->value(), 99);
        EXPECT_TRUE(dialog.isRepeatCountDownChecked());
        dialog.findChild<QRadioButton*>("simpleLoop")->click();
        return int(QDialog::Rejected);
    };
    // The button checks the action before the feature hears of it; the settings put it back.
    action("actionSoundRepeat")->trigger();
    EXPECT_EQ(rig->transport->dialogs, 1);
    EXPECT_FALSE(action("actionSoundRepeat")->isChecked());
    EXPECT_FALSE(conductor().isLoopEnabled());
    EXPECT_FALSE(stored("TransportBar/LoopActivated").toBool());
    EXPECT_TRUE(stored("TransportBar/SpeedTrainerActivated").toBool());
    EXPECT_FLOAT_EQ(stored("TransportBar/SpeedTrainerFrom").toFloat(), 0.7f);
    EXPECT_EQ(stored("TransportBar/SpeedTrainerLaps").toUInt(), 150u);
}

// Starting playback hands the stored settings to the conductor; the speed trainer only runs
// inside a loop.
TEST_F(TransportBarTest, PlayAppliesTheStoredSettings)
{
    struct Case
    {
        bool loop, trainer;
        bool trainerOn;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " trainer " << c.trainer);
        userSettings().clear();
        makeRig();
        userSettings().setValue("TransportBar/LoopActivated", c.loop);
        userSettings().setValue("TransportBar/SpeedTrainerActivated", c.trainer);
        userSettings().setValue("TransportBar/SpeedTrainerFrom", 0.75f);
        userSettings().setValue("TransportBar/RepeatedCountDownEnabled", true);
        userSettings().setValue("Dialogs/Preferences/MetronomeVolume", 0.25f);
        action("actionSoundMetronome")->setChecked(true);
        action("actionSoundCountDown")->setChecked(false);
        conductor().enableLoop(!c.loop);
        conductor().enableSpeedTrainer(!c.trainerOn);
        conductor().setCountDownEnabled(true);
        rig->play();

        EXPECT_EQ(conductor().isLoopEnabled(), c.loop);
        EXPECT_EQ(conductor().isSpeedTrainerEnabled(), c.trainerOn);
        EXPECT_FLOAT_EQ(conductor().speedTrainerCurrentFactor(), c.trainerOn ? 0.75f : 1.0f);
        EXPECT_TRUE(conductor().isMetronomeEnabled());
        EXPECT_FALSE(conductor().countDown());
        EXPECT_TRUE(conductor().isRepeatedCountDownEnabled());
        ASSERT_NE(conductor().metronome(), nullptr);
        EXPECT_FLOAT_EQ(conductor().metronome()->volume(), 0.25f);
        rig->transport->switchPlayPause(false);
        rig.reset();
    }
}

// A settings file edited by hand or damaged: the transport plays what the preferences dialog
// shows, the key's default for a value the dialog does not take.
TEST_F(TransportBarTest, StoredPreferencesAreReadAsTheDialogReadsThem)
{
    const struct
    {
        const char* volume;
        float played;
        const char* editionPlayback;
        bool playsWhileEditing;
        const char* repeatedCountIn = "";
        bool repeatsCountIn = false;
    } cases[] = {
        {"0.25", 0.25f, "true", true, "true", true},
        {"-2", 0.5f, "banana", false, "weekly", false},
        {"1e308", 0.5f, "2", false, "-2", false},
        {"nan", 0.5f, "yes", false},
        {"loud", 0.5f, "false", false, "false", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.editionPlayback);
        userSettings().clear();
        userSettings().setValue("Dialogs/Preferences/MetronomeVolume",
                                QString::fromLatin1(c.volume));
        userSettings().setValue("Dialogs/Preferences/EditionPlayback",
                                QString::fromLatin1(c.editionPlayback));
        userSettings().setValue("TransportBar/RepeatedCountDownEnabled",
                                QString::fromLatin1(c.repeatedCountIn));
        makeRig();
        EXPECT_EQ(action("actionPlaybackWhileEditing")->isChecked(), c.playsWhileEditing);
        action("actionSoundMetronome")->setChecked(true);
        rig->play();
        ASSERT_NE(conductor().metronome(), nullptr);
        EXPECT_FLOAT_EQ(conductor().metronome()->volume(), c.played);
        EXPECT_EQ(conductor().isRepeatedCountDownEnabled(), c.repeatsCountIn);
        rig->transport->switchPlayPause(false);
        rig.reset();
    }
}

// The loop button's pictures follow the stored mode: at construction, after the dialog and after
// each attach; checked (looping) it shows the pressed picture of its set.
TEST_F(TransportBarTest, TheLoopButtonPicturesFollowTheSpeedTrainerMode)
{
    userSettings().setValue("TransportBar/SpeedTrainerActivated", true);
    userSettings().setValue("TransportBar/LoopActivated", false);
    makeRig();
    Custom2ImgStateToolButton& button = *rig->transport->loopButton();
    expectDrawnAs(button, "speedtrainer_btn_default.png", "loop.png");

    rig->transport->answer = [](LoopDialog& dialog) {
        dialog.findChild<QRadioButton*>("simpleLoop")->click();
        return int(QDialog::Accepted);
    };
    action("actionSoundRepeat")->trigger();
    ASSERT_TRUE(action("actionSoundRepeat")->isChecked());
    expectDrawnAs(button, "loop_clicked.png", "speedtrainer_btn_clicked.png");

    userSettings().setValue("TransportBar/SpeedTrainerActivated", true);
    rig->transport->setDocumentView(nullptr);
    rig->transport->setDocumentView(rig->view.get());
    expectDrawnAs(button, "speedtrainer_btn_clicked.png", "loop_clicked.png");
}

// The bar gets the framed row of six buttons bound to their actions, the metronome and count-in
// buttons and the speed box, each under the name by which the bar places it; none takes the
// keyboard focus. On the first run every switch is off but the sound engine.
TEST_F(TransportBarTest, TheBarCarriesTheControls)
{
    makeRig();
    QWidget* bar = rig->window.bar;
    auto* frame = bar->findChild<QFrame*>("transport", Qt::FindDirectChildrenOnly);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->minimumSize(), QSize(193, 25));
    EXPECT_EQ(frame->maximumSize(), QSize(193, 25));
    const char* const rowActions[] = {"actionSoundGoToFirst", "actionSoundRewind",
                                      "actionSoundPlay",      "actionSoundFastForward",
                                      "actionSoundGoToLast",  "actionSoundRepeat"};
    const QList<QToolButton*> row = frame->findChildren<QToolButton*>();
    ASSERT_EQ(row.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rowActions[i]);
        EXPECT_EQ(row[i]->defaultAction(), action(rowActions[i]));
        EXPECT_EQ(row[i]->focusPolicy(), Qt::NoFocus);
        EXPECT_GT(row[i]->width(), 0);
    }
    EXPECT_EQ(row[2], rig->transport->playButton());
    EXPECT_EQ(row[5], rig->transport->loopButton());

    const std::pair<const char*, const char*> named[] = {{"metronome", "actionSoundMetronome"},
                                                         {"countdown", "actionSoundCountDown"}};
    for (const auto& [name, actionName] : named) {
        auto* button = bar->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->defaultAction(), action(actionName));
        EXPECT_FALSE(action(actionName)->isChecked());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(bar->findChild<CheckBoxComboBox*>("relativeTempo", Qt::FindDirectChildrenOnly),
              rig->transport->tempoBox());
    EXPECT_TRUE(action("actionSoundWYN")->isChecked());

    // The bar places them: centred transport, the switches at the right edge.
    static_cast<TransportBar*>(bar)->placeChildren();
    EXPECT_EQ(frame->pos(), QPoint((1000 - 193) / 2, 1));
    EXPECT_EQ(bar->findChild<QWidget*>("metronome")->pos(), QPoint(1000 - 126, 4));
    EXPECT_EQ(rig->transport->tempoBox()->pos(), QPoint(1000 - 70, 5));
}

// Stored switches come back checked, and the play button shows pause while playing.
TEST_F(TransportBarTest, StoredSwitchesAndThePlayButton)
{
    userSettings().setValue("TransportBar/MetronomeEnabled", true);
    userSettings().setValue("TransportBar/CountDownEnabled", true);
    makeRig();
    EXPECT_TRUE(rig->transport->metronomeButton()->isChecked());
    EXPECT_TRUE(action("actionSoundMetronome")->isChecked());
    EXPECT_TRUE(rig->transport->countDownButton()->isChecked());
    EXPECT_TRUE(action("actionSoundCountDown")->isChecked());

    Custom2ImgStateToolButton& play = *rig->transport->playButton();
    expectDrawnAs(play, "play.png", "pause.png");
    rig->play();
    expectDrawnAs(play, "pause.png", "play.png");
    rig->transport->switchPlayPause(false);
    expectDrawnAs(play, "play.png", "pause.png");
}

// Each transport action gets its key, for the window it lives in.
TEST_F(TransportBarTest, TheTransportKeysAreRegistered)
{
    makeRig();
    const std::pair<const char*, QKeySequence> keys[] = {
        {"actionSoundRewind", QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {"actionSoundFastForward", QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {"actionSoundGoToFirst", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {"actionSoundGoToLast", QKeySequence(Qt::CTRL | Qt::Key_End)},
        {"actionSoundPlay", QKeySequence(Qt::Key_Space)},
        {"actionPlayFromTheBeginning", QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {"actionSoundWYN", QKeySequence(Qt::Key_F2)},
        {"actionSoundRepeat", QKeySequence(Qt::Key_F9)},
    };
    for (const auto& [name, key] : keys) {
        EXPECT_EQ(action(name)->shortcut(), key) << name;
        EXPECT_EQ(action(name)->shortcutContext(), Qt::WindowShortcut) << name;
    }
}

// The speed box is usable while a view is attached or plays, shows the conductor's speed when
// one is attached and applies a choice to the attached document's conductor.
TEST_F(TransportBarTest, TheSpeedBox)
{
    makeRig();
    CheckBoxComboBox& box = *rig->transport->tempoBox();
    EXPECT_TRUE(box.isEnabled());
    box.entry(QStringLiteral("0.75"))->trigger();
    EXPECT_TRUE(conductor().isRelativeTempoEnabled());
    EXPECT_FLOAT_EQ(conductor().relativeTempo(), 0.75f);
    box.entry(QStringLiteral("1.00"))->trigger();
    EXPECT_FALSE(conductor().isRelativeTempoEnabled());

    rig->transport->setDocumentView(nullptr);
    EXPECT_FALSE(box.isEnabled());
    box.entry(QStringLiteral("2.00"))->trigger();
    EXPECT_FALSE(conductor().isRelativeTempoEnabled());

    applyRelativeTempo(conductor(), 1.5f);
    rig->transport->setDocumentView(rig->view.get());
    EXPECT_TRUE(box.isEnabled());
    EXPECT_EQ(box.text(), QStringLiteral("1.50"));

    // While playing the speed can change but the sound engine cannot; without an active view
    // there is nothing to change.
    rig->transport->setContext(Playing);
    EXPECT_TRUE(box.isEnabled());
    EXPECT_FALSE(action("actionSoundWYN")->isEnabled());
    rig->window.view = nullptr;
    rig->transport->setContext(DocumentActive);
    EXPECT_FALSE(box.isEnabled());
}

// The speed box shows the speed that plays: a speed trainer, whose settings are the same for
// every score, starts at its first speed, times the chosen coefficient; without it the
// coefficient alone.
TEST_F(TransportBarTest, TheSpeedBoxShowsTheSpeedThatPlays)
{
    userSettings().setValue("TransportBar/LoopActivated", true);
    userSettings().setValue("TransportBar/SpeedTrainerActivated", true);
    userSettings().setValue("TransportBar/SpeedTrainerFrom", 0.5f);
    userSettings().setValue("TransportBar/SpeedTrainerTo", 1.0f);
    makeRig();
    CheckBoxComboBox& box = *rig->transport->tempoBox();
    EXPECT_EQ(box.text(), QStringLiteral("0.50"));
    box.entry(QStringLiteral("1.50"))->trigger();
    EXPECT_EQ(box.text(), QStringLiteral("0.75"));
    EXPECT_TRUE(box.entry(QStringLiteral("1.50"))->isChecked()) << "the choice stays checked";

    userSettings().setValue("TransportBar/SpeedTrainerActivated", false);
    rig->transport->setDocumentView(nullptr);
    rig->transport->setDocumentView(rig->view.get());
    EXPECT_EQ(box.text(), QStringLiteral("1.50"));
}

} // namespace
