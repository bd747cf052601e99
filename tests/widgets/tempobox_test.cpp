/*
 * Checks a tempo combo box from two sides: what its button and menu display, and what a choice
 * does to a wyn::Conductor. Triggering a menu entry reaches the conductor through FakeWidgetsHost,
 * which has to be listening to the box and pointing at that conductor first. Setting a coefficient
 * directly on the box moves the display and leaves the conductor untouched.
 */
#include "fakewidgetshost.h"
#include "widgets/checkboxcombobox.h"
#include "widgets/skinnedmenustylesheet.h"
#include "wyn/conductor.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

// The entry shown on the button: its text, the menu's default action and the checked entry.
void expectShown(CheckBoxComboBox& box, const QString& text)
{
    EXPECT_EQ(box.text(), text);
    // ASSERT_NE leaves this helper before the next line could dereference a null action, but the
    // calling test carries on.
    ASSERT_NE(box.menu()->defaultAction(), nullptr);
    EXPECT_EQ(box.menu()->defaultAction()->text(), text);
    EXPECT_TRUE(box.entry(text)->isChecked());
}

TEST(CheckBoxComboBox, StartsAtNormalSpeed)
{
    CheckBoxComboBox box;
    QStringList entries;
    for (QAction* action : box.menu()->actions())
        entries << action->text();
    // Ordered lists are compared, so this pins the order of the menu as well as its texts.
    EXPECT_EQ(entries,
              (QStringList{"0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "2.00"}));
    expectShown(box, QStringLiteral("1.00"));
    EXPECT_EQ(box.size(), QSize(59, 19));
    EXPECT_EQ(box.sizeHint(), QSize(59, 19));
    EXPECT_EQ(box.objectName(), QStringLiteral("relativeTempo"));
    EXPECT_EQ(box.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(box.menu()->styleSheet(), SkinnedMenuStyleSheet);
}

TEST(CheckBoxComboBox, ChoosingAnEntryAppliesItToTheActiveConductor)
{
    FakeWidgetsHost host;
    wyn::Conductor conductor(QStringLiteral("test"));
    host.conductor = &conductor;
    CheckBoxComboBox box;
    host.listen(box);

    box.entry(QStringLiteral("1.50"))->trigger();
    expectShown(box, QStringLiteral("1.50"));
    EXPECT_TRUE(conductor.isRelativeTempoEnabled());
    EXPECT_FLOAT_EQ(conductor.getTempoCoeff(), 1.5f);
    EXPECT_FALSE(box.entry(QStringLiteral("1.00"))->isChecked());

    // "1.00" switches relative tempo off and sets the coefficient back to 1.
    box.entry(QStringLiteral("1.00"))->trigger();
    expectShown(box, QStringLiteral("1.00"));
    EXPECT_FALSE(conductor.isRelativeTempoEnabled());
    // Relative tempo is switched on again before the coefficient is read, so a 1.5 left over from
    // the earlier choice would show up here.
    conductor.enableRelativeTempo(true);
    EXPECT_FLOAT_EQ(conductor.getTempoCoeff(), 1.0f);

    box.entry(QStringLiteral("0.25"))->trigger();
    EXPECT_TRUE(conductor.isRelativeTempoEnabled());
    EXPECT_FLOAT_EQ(conductor.getTempoCoeff(), 0.25f);

    // Without an active document only the button changes.
    host.conductor = nullptr;
    box.entry(QStringLiteral("0.75"))->trigger();
    expectShown(box, QStringLiteral("0.75"));
    // The conductor still exists and holds 0.25 from the previous choice, which shows that 0.75
    // was not sent to it.
    EXPECT_FLOAT_EQ(conductor.getTempoCoeff(), 0.25f);
}

TEST(CheckBoxComboBox, ShowingACoefficientDoesNotApplyIt)
{
    FakeWidgetsHost host;
    wyn::Conductor conductor(QStringLiteral("test"));
    host.conductor = &conductor;
    CheckBoxComboBox box;
    host.listen(box);

    box.setTempoCoeff(0.3f); // no such entry
    expectShown(box, QStringLiteral("1.00"));
    box.setTempoCoeff(1.5f);
    expectShown(box, QStringLiteral("1.50"));
    EXPECT_FALSE(conductor.isRelativeTempoEnabled());
    EXPECT_FLOAT_EQ(conductor.getTempoCoeff(), 1.0f);
}

} // namespace
