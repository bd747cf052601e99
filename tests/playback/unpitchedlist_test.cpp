/*
 * Checks how a catalogue instrument becomes a list of unpitched elements, each with an id, a name,
 * a staff position and a note head. Three cases are covered: a drum kit with many elements, a
 * cowbell with a single one, and a guitar that yields none. The drum kit's list is also passed on
 * to the keyboard widget, to show that its ids are the ones notes are matched by.
 */
#include "playback/unpitchedlist.h"

#include "kv/instrumentcatalogue.h"
#include "widgets/keyboard.h"

#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

const kv::InstrumentCatalogue& catalogue()
{
    // Built on the first call and shared by both tests.
    static const kv::InstrumentCatalogue instance;
    return instance;
}

TEST(UnpitchedList, TheDrumKitListsItsElementsByKeyWithHeadsOfTheMusicFont)
{
    const UnpitchedList list = UnpitchedList::of(*catalogue().instrument("drums"));
    EXPECT_EQ(list.staffLineCount, 5);
    // Must stop the test on failure, since entries 0 and 3 are indexed below.
    ASSERT_EQ(list.entries.size(), 12u);
    const UnpitchedEntry& kick = list.entries[0];
    EXPECT_EQ(kick.elementId, 36);
    EXPECT_EQ(kick.elementName, QStringLiteral("Kick drum"));
    EXPECT_EQ(kick.staffPosition, 7);
    EXPECT_EQ(kick.glyphName, QStringLiteral("quarter"));
    EXPECT_EQ(kick.variationId, 0);
    EXPECT_EQ(kick.variationNumber, 1);
    EXPECT_EQ(list.entries[3].elementName, QStringLiteral("Hi-hat closed"));
    EXPECT_EQ(list.entries[3].glyphName, QStringLiteral("cross"));

    // Every head is an element of the music font the view draws with.
    QFile file(QStringLiteral(":/renderer/resources/notes.svg"));
    // Without the font data each lookup below would fail and hide the real cause.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSvgRenderer font(file.readAll());
    for (const UnpitchedEntry& e : list.entries)
        EXPECT_TRUE(font.elementExists(e.glyphName)) << qPrintable(e.glyphName);

    // A note reports its key: the view lights the snare alone.
    Keyboard keyboard;
    keyboard.setDrumKit(list.staffLineCount, list.entries);
    keyboard.startUnpitchedNote(38, 0, Qt::red);
    int lit = 0;
    for (const UnpitchedEntry& e : keyboard.unpitchedEntries()) {
        if (e.active) {
            ++lit;
            EXPECT_EQ(e.elementName, QStringLiteral("Snare"));
        }
    }
    // Needed beside the name check, which never runs when no entry is lit.
    EXPECT_EQ(lit, 1);
}

TEST(UnpitchedList, OtherInstruments)
{
    const UnpitchedList cowbell = UnpitchedList::of(*catalogue().instrument("cowbell"));
    EXPECT_EQ(cowbell.staffLineCount, 1);
    ASSERT_EQ(cowbell.entries.size(), 1u);
    EXPECT_EQ(cowbell.entries[0].elementId, 0);
    EXPECT_EQ(cowbell.entries[0].elementName, QStringLiteral("Cowbell"));
    EXPECT_EQ(cowbell.entries[0].staffPosition, 0);
    EXPECT_EQ(cowbell.entries[0].glyphName, QStringLiteral("quarter"));

    const UnpitchedList guitar = UnpitchedList::of(*catalogue().instrument("e-gtr6"));
    // An empty list is the expected result here, not a failed lookup.
    EXPECT_TRUE(guitar.entries.empty());
}

} // namespace
