/*
 * Drives the loop dialog without showing it: the tests construct it with settings, look up its
 * child widgets by object name and compare what they hold with what the accessors return. Speeds
 * go in as factors, appear as whole percent and come back as factors. Clicks on the radio buttons
 * and the button box run the dialog's real connections.
 */
#include "widgets/loopdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <limits>

namespace {

QSpinBox* field(const LoopDialog& dialog, const char* name)
{
    // The search is by object name and gives null when nothing matches; callers dereference the
    // result at once, so the names must be those set in the dialog.
    return dialog.findChild<QSpinBox*>(QLatin1String(name));
}

// Speeds are shown in percent, truncated, and clamped to what the fields take; reading back
// divides by 100.
TEST(LoopDialog, ShowsSpeedsInPercentWithinTheFieldsRanges)
{
    struct Case
    {
        float from, to, step;
        int laps;
        int shownFrom, shownTo, shownStep, shownLaps;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Row three: 0.009 x 100 is 0.9, truncated to 0 and raised to 1, so it reads back as 0.01. Row
    // four: 12 x 100 is cut to 1000, and 1e12 is far beyond int once multiplied, so it must be
    // limited before the conversion. NaN fails every ordered comparison with a bound and still has
    // to land on 1.
    const Case cases[] = {
        {0.5f, 1.0f, 0.1f, 1, 50, 100, 10, 1},   // the defaults
        {1.25f, 0.29f, 0.05f, 4, 125, 29, 5, 4}, // 0.29 × 100 is 29 in single precision
        {0.009f, 0.0f, -1.0f, 0, 1, 1, 1, 1},    // below 1 % and no laps: the minimum
        {12.0f, 11.5f, 1e12f, 150, 1000, 1000, 1000, 99},
        {nan, nan, nan, 7, 1, 1, 1, 7}, // a damaged setting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.to << " " << c.step << " " << c.laps);
        const LoopDialog dialog(false, true, c.from, c.to, c.step, c.laps, false);
        EXPECT_EQ(field(dialog, "from")->value(), c.shownFrom);
        EXPECT_EQ(field(dialog, "to")->value(), c.shownTo);
        EXPECT_EQ(field(dialog, "step")->value(), c.shownStep);
        EXPECT_EQ(field(dialog, "laps")->value(), c.shownLaps);
        const LoopDialog::SpeedTrainerSettings read = dialog.speedTrainerSettings();
        // The result comes from the fields, not from the constructor's arguments: 12.0 comes back
        // as 10.0.
        EXPECT_FLOAT_EQ(read.from, c.shownFrom / 100.0f);
        EXPECT_FLOAT_EQ(read.to, c.shownTo / 100.0f);
        EXPECT_FLOAT_EQ(read.step, c.shownStep / 100.0f);
        EXPECT_EQ(read.laps, c.shownLaps);
    }
}

// One of the two modes is always chosen, the speed trainer winning a tie; the speed fields are
// editable exactly while it is chosen.
TEST(LoopDialog, TheModesExcludeEachOther)
{
    struct Case
    {
        bool simple, trainer;
        LoopDialog::Mode mode;
    };
    const Case cases[] = {
        {false, false, LoopDialog::SimpleLoop},
        {true, false, LoopDialog::SimpleLoop},
        {false, true, LoopDialog::SpeedTrainer},
        {true, true, LoopDialog::SpeedTrainer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.simple << c.trainer);
        // The trainer flag doubles as the countdown argument, so both states of that check box are
        // covered too.
        const LoopDialog dialog(c.simple, c.trainer, 0.5f, 1.0f, 0.1f, 1, c.trainer);
        EXPECT_EQ(dialog.mode(), c.mode);
        const auto* simple = dialog.findChild<QRadioButton*>("simpleLoop");
        const auto* trainer = dialog.findChild<QRadioButton*>("speedTrainerLoop");
        EXPECT_NE(simple->isChecked(), trainer->isChecked());
        EXPECT_EQ(dialog.findChild<QGroupBox*>("repeats")->isEnabled(),
                  c.mode == LoopDialog::SpeedTrainer);
        EXPECT_EQ(dialog.isRepeatCountDownChecked(), c.trainer);
    }

    LoopDialog dialog(true, false, 0.5f, 1.0f, 0.1f, 1, false);
    auto* group = dialog.findChild<QGroupBox*>("repeats");
    // click() goes through the button as a user's click does, so the group must follow the toggle
    // and not only the constructor's choice.
    dialog.findChild<QRadioButton*>("speedTrainerLoop")->click();
    EXPECT_EQ(dialog.mode(), LoopDialog::SpeedTrainer);
    EXPECT_TRUE(group->isEnabled());
    dialog.findChild<QRadioButton*>("simpleLoop")->click();
    EXPECT_EQ(dialog.mode(), LoopDialog::SimpleLoop);
    EXPECT_FALSE(group->isEnabled());
}

TEST(LoopDialog, FormAndButtons)
{
    LoopDialog dialog(true, false, 0.5f, 1.0f, 0.1f, 1, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Repeat"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("LoopDialog"));
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_EQ(field(dialog, "from")->suffix(), QStringLiteral("%"));
    EXPECT_EQ(field(dialog, "laps")->suffix(), QStringLiteral("x"));
    EXPECT_EQ(field(dialog, "laps")->maximum(), 99);
    EXPECT_EQ(dialog.findChild<QCheckBox*>("repeatedCountdown")->text(),
              QStringLiteral("Repeat the countdown"));

    // The hint says whether a range is there to loop.
    auto* hint = dialog.findChild<QLabel*>("rangeHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().startsWith(QStringLiteral("A loop needs a selected range")));
    dialog.setRangeSelected(true);
    EXPECT_EQ(hint->text(), QStringLiteral("The selected bars are played in a loop."));

    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    // Neither button needs the dialog on screen: accept and reject set the result code of a hidden
    // dialog as well, and the second click overwrites the first.
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
