#include "filesystem/containerfilesystem.h"
#include "filesystem/memorystream.h"
#include "filesystem/ramfilesystem.h"
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/coreexception.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/musicxmlimporter.h"
#include "kv/nativeimporter.h"
#include "kv/note.h"
#include "kv/pagesetup.h"
#include "kv/score.h"
#include "kv/scoredump.h"
#include "kv/scoreio.h"
#include "kv/scoremodel.h"
#include "kv/scoreproperty.h"
#include "kv/scoreserializer.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "soundengine/scorecompiler.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

std::unique_ptr<kv::Score> richScore()
{
    testsupport::ScoreBuilder b;
    b.bars(3)
        .timeSignature(2, 6, 8)
        .keySignature(1, -3)
        .repeat(0, 1, 3)
        .section(0, "A", "Intro")
        .direction(2, kv::Direction::Fine)
        .tempo(132)
        .property(kv::Title, "Round trip")
        .track("e-gtr6", "Lead")
        .at(0)
        .beats("4@0:3 8 8 g16@1:2 4. 8@5:0,4:2")
        .at(1, 1)
        .beats("2t3@2:7 2t3 2t3")
        .track("drums", "Kit")
        .fill(0, 1, "4@36,42 4@38 4@36 4@38");
    auto score = b.build();
    kv::Track* lead = score->track(0);
    lead->setCapoFret(3);
    kv::chord::Diagram d(6, 0, 4);
    d.setFret(0, 0);
    d.setFret(1, 2);
    lead->setDiagram("Em", d);
    kv::MasterBar* mb = score->masterTrack()->masterBar(1);
    mb->setAlternateEndingMask(2);
    mb->addFermata({1, utils::rational(1, 2)});
    mb->addFermata({2, utils::rational(1), true});
    score->masterTrack()->automations().setAutomation(kv::Automation::Tempo, 2, 0.5, 90);
    kv::Beat* beat = lead->bar(0)->voice(0)->beat(0);
    beat->setDynamic(10);
    beat->setDynamicMark(kv::Beat::Sfp);
    beat->setDynamicPlacement(kv::Note::Above);
    beat->setHairpin(1);
    beat->setHairpinPlacement(kv::Note::Below);
    beat->setLyrics(1, "la");
    beat->setChord("Em");
    beat->setFreeText("P.M.");
    beat->setTextPlacement(kv::Note::Below);
    beat->setLegato(true);
    kv::Note* n = beat->note(0);
    n->setBend({2, 0, 100, 0, false});
    n->setHarmonic({1, 12.0f});
    n->setPalmMute(true);
    n->setHopoOrigin(true);
    n->setAccentFlags(kv::Note::Accent | kv::Note::Staccato);
    n->setArticulationPlacement(kv::Note::Below);
    n->setOrnamentPlacement(kv::Note::Above);
    n->setTechnicalPlacement(kv::Note::Below);
    n->setHidden(true);
    n->setSlideFlags(kv::Note::LegatoSlide);
    n->setSpelling({2, kv::Natural, true});
    n->setWrittenString(2);
    n->addFurtherFingering({3, false, kv::Note::Below, kv::Note::FurtherFingering::Substitution});
    n->addFurtherFingering({2, true, kv::Note::Above});
    lead->bar(1)->setWrittenKey(kv::KeySignature(5, true));
    lead->bar(2)->setClef(kv::Bar::Soprano);
    lead->bar(2)->setClefChanges({{utils::rational(1, 2), kv::Bar::Bass}});
    kv::Track* kit = score->track(1);
    kit->bar(0)->setLineCount(1);
    kit->bar(0)->voice(0)->beat(0)->note(0)->setUnpitchedLine(-1);
    kit->bar(0)->voice(0)->beat(1)->note(0)->setHeadShape(kv::Note::DiamondHead);
    kit->bar(0)->voice(0)->beat(1)->note(0)->setHeadFill(kv::Note::HollowHead);
    // Two slurs from the first beat: one to the second beat, one to the third; a slash bar.
    // The outer one is written below its notes.
    beat->setSlurStarts(2);
    beat->setSlurPlacement(0, kv::Beat::SlurBelow);
    lead->bar(0)->voice(0)->beat(1)->setSlurEnds(1);
    lead->bar(0)->voice(0)->beat(2)->setSlurEnds(1);
    // A slur into voice 2 of the next bar, written above.
    lead->bar(0)->voice(0)->beat(4)->addVoiceSlur(
        {1, 1, utils::rational(1, 3), kv::Beat::SlurAbove});
    kv::Beat* slash = lead->bar(1)->voice(1)->beat(1);
    slash->setSlashed(true);
    slash->setStemlessSlash(true);
    // Layout data the renderers read.
    beat->setAttribute(kv::attr::BeatBeaming, 2);
    lead->bar(1)->setAttribute(kv::attr::BarWidthRatio, 1.5);
    mb->setAttribute(kv::attr::MasterBarWidthRatio, 0.75);
    lead->setSystemsLayout({2, 1});
    kv::ScoreModel& model = *score->modelPrivate();
    model.setFullScoreSystemsLayout({3});
    kv::PageSetup page;
    page.orientation = 1;
    page.marginTop = 20;
    model.setPageSetup(page);
    model.setHeaderAndFooter(kv::ScoreModel::Footer, "Page %page%");
    return score;
}

QByteArray saved(const kv::Score& score)
{
    filesystem::MemoryStream stream;
    score.save(stream);
    return stream.data();
}

std::unique_ptr<kv::Score> loaded(const QByteArray& bytes)
{
    auto score = std::make_unique<kv::Score>();
    filesystem::MemoryStream stream(bytes, false);
    score->load(stream);
    return score;
}

class Native : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { kv::registerScoreImporters(); }
};

// The serialised text names every field that differs from its default, so a field that is saved
// but not read back (or the reverse) shows as a difference of the two texts.
TEST_F(Native, SaveThenLoadGivesAnEqualModel)
{
    auto original = richScore();
    const QByteArray container = saved(*original);
    ASSERT_TRUE(container.startsWith("BCF"));
    auto copy = loaded(container);
    EXPECT_EQ(kv::ScoreSerializer::write(*copy).toStdString(),
              kv::ScoreSerializer::write(*original).toStdString());
    EXPECT_EQ(kv::dumpScore(*copy), kv::dumpScore(*original));
    EXPECT_EQ(copy->track(0)->bar(0)->voice(0)->beat(0)->note(0)->bend().middle, 100);
    EXPECT_TRUE(copy->track(0)->bar(0)->voice(0)->beat(0)->note(0)->isHidden());
    EXPECT_TRUE(copy->track(0)->bar(0)->voice(0)->beat(0)->hasLegato());
    EXPECT_EQ(copy->track(0)->bar(0)->voice(0)->beat(0)->slurStarts(), 2);
    EXPECT_EQ(copy->track(0)->bar(0)->voice(0)->beat(2)->slurEnds(), 1);
    EXPECT_EQ(copy->track(0)->bar(0)->voice(0)->beat(0)->slurPlacement(0), kv::Beat::SlurBelow);
    EXPECT_EQ(copy->track(0)->bar(0)->voice(0)->beat(0)->slurPlacement(1), kv::Beat::SlurAuto);
    EXPECT_EQ(copy->track(0)->bar(0)->voice(0)->beat(4)->voiceSlurs().size(), 1u);
    EXPECT_EQ(copy->track(0)->bar(0)->voice(0)->beat(4)->voiceSlurs(),
              original->track(0)->bar(0)->voice(0)->beat(4)->voiceSlurs());
    EXPECT_TRUE(copy->track(0)->bar(1)->voice(1)->beat(1)->isStemlessSlash());
    EXPECT_EQ(copy->track(1)->bar(0)->voice(0)->beat(1)->note(0)->headShape(),
              kv::Note::DiamondHead);
    EXPECT_EQ(copy->track(1)->bar(0)->voice(0)->beat(1)->note(0)->headFill(), kv::Note::HollowHead);
    EXPECT_DOUBLE_EQ(copy->masterTrack()->tempoValue(), 132.0);
    EXPECT_EQ(copy->modelPrivate()->pageSetup(), original->modelPrivate()->pageSetup());
    EXPECT_EQ(copy->track(0)->bar(1)->attribute(kv::attr::BarWidthRatio).getDouble(), 1.5);
    EXPECT_EQ(copy->track(0)->bar(2)->clefChanges(), original->track(0)->bar(2)->clefChanges());
    const kv::Note* copied = copy->track(0)->bar(0)->voice(0)->beat(0)->note(0);
    EXPECT_EQ(copied->articulationPlacement(), kv::Note::Below);
    EXPECT_EQ(copied->ornamentPlacement(), kv::Note::Above);
    EXPECT_EQ(copied->technicalPlacement(), kv::Note::Below);
    EXPECT_EQ(copied->writtenString(), 2);
    EXPECT_EQ(copied->furtherFingerings(),
              (std::vector<kv::Note::FurtherFingering>{
                  {3, false, kv::Note::Below, kv::Note::FurtherFingering::Substitution},
                  {2, true, kv::Note::Above}}));
    EXPECT_EQ(copied->parentBeat()->dynamicPlacement(), kv::Note::Above);
    EXPECT_EQ(copied->parentBeat()->hairpinPlacement(), kv::Note::Below);
    EXPECT_EQ(copied->parentBeat()->textPlacement(), kv::Note::Below);
}

// A value of four dots, a note printed without its dots, a cue note, the lyrics of a beat not
// printed and a value that lasts other than it is written come back from a saved file as they
// were.
TEST_F(Native, DotsCueNotesAndPrintedLyricsComeBack)
{
    testsupport::ScoreBuilder b;
    b.bars(1).track("piano", "Keys").fill(0, 0, "1@60");
    auto score = b.build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    voice->clear();
    kv::Beat* beat = voice->appendBeat(kv::RhythmValue(kv::RhythmValue::Half, 4));
    beat->addPitchedNote(72)->setDotsHidden(true);
    beat->addPitchedNote(76);
    beat->setAttribute(kv::attr::BeatCue, utils::Variant(2));
    beat->setAttribute(kv::attr::BeatLyricsPrinted, utils::Variant(1));
    kv::Beat* shorter = voice->appendBeat(kv::RhythmValue(kv::RhythmValue::Half));
    ASSERT_TRUE(shorter->setActualLength(utils::rational(353, 480)));
    auto copy = loaded(saved(*score));
    EXPECT_EQ(kv::dumpScore(*copy), kv::dumpScore(*score));
    const kv::Beat* copied = copy->track(0)->bar(0)->voice(0)->beat(0);
    EXPECT_EQ(copied->rhythm(), kv::RhythmValue(kv::RhythmValue::Half, 4));
    EXPECT_TRUE(copied->note(0)->areDotsHidden());
    EXPECT_FALSE(copied->note(1)->areDotsHidden());
    EXPECT_EQ(copied->attribute(kv::attr::BeatCue).getInt(), 2);
    EXPECT_EQ(copied->attribute(kv::attr::BeatLyricsPrinted).getInt(), 1);
    const kv::Beat* half = copy->track(0)->bar(0)->voice(0)->beat(1);
    EXPECT_EQ(half->rhythm(), kv::RhythmValue(kv::RhythmValue::Half));
    EXPECT_EQ(half->length(), utils::rational(353, 480));
}

// Files written before notes kept their spelling and staves their own key read as before: the
// key spells every note.
TEST_F(Native, OlderFilesSpellByTheKey)
{
    const std::string xml =
        "<kvif version=\"1\"><master><bar key=\"-2\"/></master><track instrument=\"piano\">"
        "<bar index=\"0\" clef=\"1\"><voice index=\"0\"><beat value=\"3\"><note pitch=\"61\"/>"
        "</beat></voice></bar></track></kvif>";
    kv::Score score;
    kv::ScoreSerializer::read(QByteArray::fromStdString(xml), score);
    const kv::Bar* bar = score.track(0)->bar(0);
    const kv::Note* n = bar->voice(0)->beat(0)->note(0);
    EXPECT_EQ(n->spelling(), kv::Note::Spelling());
    EXPECT_EQ(n->unpitchedLine(), kv::Note::NoLine);
    // Nor heads, slurs of their own or stemless slashes: kit heads, legato slurs, stems.
    EXPECT_EQ(n->headShape(), kv::Note::KitHead);
    EXPECT_EQ(n->headFill(), kv::Note::FillByValue);
    EXPECT_EQ(n->articulationPlacement(), kv::Note::UsualSide);
    EXPECT_EQ(n->ornamentPlacement(), kv::Note::UsualSide);
    EXPECT_EQ(n->technicalPlacement(), kv::Note::UsualSide);
    EXPECT_EQ(n->parentBeat()->dynamicPlacement(), kv::Note::UsualSide);
    EXPECT_EQ(n->parentBeat()->hairpinPlacement(), kv::Note::UsualSide);
    EXPECT_EQ(n->parentBeat()->textPlacement(), kv::Note::UsualSide);
    EXPECT_EQ(n->parentBeat()->slurStarts(), 0);
    EXPECT_EQ(n->parentBeat()->slurPlacement(0), kv::Beat::SlurAuto);
    EXPECT_FALSE(n->parentBeat()->isStemlessSlash());
    EXPECT_FALSE(bar->writtenKey().has_value());
    EXPECT_TRUE(bar->clefChanges().empty());
    EXPECT_EQ(bar->lineCount(), 5);
    EXPECT_EQ(n->displayedName(), (kv::NoteName{1, kv::Flat, 4})); // D flat in B flat major
}

TEST_F(Native, BadEntriesAreRefused)
{
    const std::string good = kv::ScoreSerializer::write(*richScore()).toStdString();
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"not xml", "<kvif version=\"1\"><master>"},
        {"newer version", "<kvif version=\"99\"/>"},
        {"unknown instrument",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"harp\"/></kvif>"},
        {"bad time", "<kvif version=\"1\"><master><bar time=\"0/3\"/></master></kvif>"},
        {"bar outside", "<kvif version=\"1\"><master><bar/></master><track "
                        "instrument=\"piano\"><bar index=\"7\"/></track></kvif>"},
        {"bad line count", "<kvif version=\"1\"><master><bar/></master><track "
                           "instrument=\"piano\"><bar index=\"0\" lines=\"9\"/></track></kvif>"},
        {"clef change at the bar's start",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><clef-change offset=\"0\" clef=\"2\"/></bar></track></kvif>"},
        {"unknown clef in a change",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><clef-change offset=\"1/2\" clef=\"77\"/></bar></track></kvif>"},
        {"a pitch above the MIDI range",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><voice index=\"0\"><beat value=\"3\"><note pitch=\"128\"/></beat>"
         "</voice></bar></track></kvif>"},
        {"a string and fret above the MIDI range",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"e-gtr6\"><bar "
         "index=\"0\"><voice index=\"0\"><beat value=\"3\"><note string=\"5\" "
         "fret=\"99\"/></beat></voice></bar></track></kvif>"},
        {"bad rhythm",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><voice index=\"0\"><beat value=\"99\"/></voice></bar></track></kvif>"},
        {"a negative beat length",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><voice index=\"0\"><beat value=\"3\" "
         "actual-length=\"-1/2\"/></voice></bar></track></kvif>"},
        {"a slur side that is no side",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><voice index=\"0\"><beat value=\"3\" slur-starts=\"1\" "
         "slur-sides=\"x\"/></voice></bar></track></kvif>"},
        {"a slur into its own voice",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><voice index=\"0\"><beat value=\"3\"><voice-slur voice=\"0\" "
         "offset=\"1/2\"/></beat></voice></bar></track></kvif>"},
        {"a slur into a voice that is none",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><voice index=\"0\"><beat value=\"3\"><voice-slur "
         "offset=\"1/2\"/></beat></voice></bar></track></kvif>"},
        {"more slur sides than slurs",
         "<kvif version=\"1\"><master><bar/></master><track instrument=\"piano\"><bar "
         "index=\"0\"><voice index=\"0\"><beat value=\"3\" slur-starts=\"1\" "
         "slur-sides=\"ab\"/></voice></bar></track></kvif>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kv::Score score;
        EXPECT_THROW(kv::ScoreSerializer::read(QByteArray::fromStdString(c.xml), score),
                     kv::CoreException);
    }
    // Millions of empty elements are refused before a tree is built for them; as many as the
    // reader takes are read.
    const auto empties = [](int count) {
        std::string xml = "<kvif version=\"1\"><master><bar/></master>";
        xml.reserve(xml.size() + 4 * std::size_t(count) + 8);
        for (int i = 0; i < count; ++i)
            xml += "<x/>";
        return xml + "</kvif>";
    };
    try {
        kv::Score score;
        kv::ScoreSerializer::read(QByteArray::fromStdString(empties(2000001)), score);
        ADD_FAILURE() << "read";
    } catch (const kv::CoreException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The score file is too large to read: it holds more than 2,000,000 XML elements");
    }
    kv::Score most;
    kv::ScoreSerializer::read(QByteArray::fromStdString(empties(2000000 - 3)), most);
    EXPECT_EQ(most.barCount(), 1);
    // A container without the score entry, and bytes that only start like one.
    EXPECT_THROW(loaded(QByteArray("BCF\x01garbage")), kv::CoreException);
}

// A score file past the layout budget is refused as the MusicXML reader refuses one: each bar
// of a staff weighs three beats, a beat one, and a stringed track twice.
TEST_F(Native, ScoresPastTheLayoutBudgetAreRefused)
{
    const auto file = [](const char* instrument, int tracks, int bars, int beats,
                         const std::string& chords = {}, const std::string& master = {},
                         int notesPerBeat = 0, int voices = 1) {
        std::string xml = "<kvif version=\"1\"><master>";
        for (int b = 0; b < bars; ++b)
            xml += "<bar/>";
        xml += master + "</master>";
        for (int t = 0; t < tracks; ++t) {
            xml += std::string("<track instrument=\"") + instrument + "\">";
            if (t == 0)
                xml += chords;
            if (t == 0 && beats > 0) {
                std::string beat = "<beat value=\"4\">";
                for (int n = 0; n < notesPerBeat; ++n)
                    beat += "<note pitch=\"" + std::to_string(40 + n) + "\"/>";
                beat += "</beat>";
                xml += "<bar index=\"0\">";
                for (int v = 0; v < voices; ++v) {
                    xml += "<voice index=\"" + std::to_string(v) + "\">";
                    for (int i = 0; i < beats; ++i)
                        xml += beat;
                    xml += "</voice>";
                }
                xml += "</bar>";
            }
            xml += "</track>";
        }
        return xml + "</kvif>";
    };
    const auto diagrams = [](int count) {
        std::string xml;
        for (int i = 0; i < count; ++i)
            xml += "<diagram name=\"d" + std::to_string(i) + "\" strings=\"6\"/>";
        return xml;
    };
    // Tempo marks from the last bar backwards, hidden, after the starting tempo.
    const auto marks = [](int count) {
        std::string xml = "<automation type=\"512\" bar=\"0\" position=\"0\" value=\"120\"/>";
        for (int i = count; i > 0; --i)
            xml += "<automation type=\"512\" bar=\"" + std::to_string(i) +
                   "\" position=\"0.5\" value=\"90\" visible=\"0\"/>";
        return xml;
    };
    const struct
    {
        const char* name;
        std::string xml;
        bool accepted;
    } cases[] = {
        // 4 x 11,666 bars x 3 = 139,992; the four tracks' names weigh one beat.
        {"bars and beats weighing exactly the budget", file("piano", 4, 11666, 7), true},
        {"one beat more", file("piano", 4, 11666, 8), false},
        {"two guitars weigh twice two pianos", file("e-gtr6", 2, 11667, 0), false},
        {"two pianos of as many bars", file("piano", 2, 11667, 0), true},
        // Tempo marks weigh a beat each, hidden ones too; the starting tempo is not one.
        {"four tempo marks for four beats", file("piano", 4, 11666, 3, {}, marks(4)), true},
        {"one tempo mark more", file("piano", 4, 11666, 3, {}, marks(5)), false},
        // Chord names and diagrams are laid out in the chord block: they count too.
        {"one chord name more", file("piano", 4, 11666, 7, "<chord name=\"C\"/>"), false},
        // 2 guitars x 11,666 bars x 3 x 2 = 139,992; a diagram weighs four beats.
        {"a diagram in the room left", file("e-gtr6", 2, 11666, 0, diagrams(1)), true},
        {"three diagrams past it", file("e-gtr6", 2, 11666, 0, diagrams(3)), false},
        // Every note of a chord after its first weighs a beat: a chord of seven notes weighs as
        // much as seven beats.
        {"a chord weighing exactly the budget", file("piano", 4, 11666, 1, {}, {}, 7), true},
        {"one chord note more", file("piano", 4, 11666, 1, {}, {}, 8), false},
        // One bar of four voices of 4,096 chords of 64 notes: 1,048,576 notes, refused before
        // any of them is built.
        {"a bar of a million notes", file("piano", 1, 1, 4096, {}, {}, 64, 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kv::Score score;
        try {
            kv::ScoreSerializer::read(QByteArray::fromStdString(c.xml), score);
            EXPECT_TRUE(c.accepted) << "read";
        } catch (const kv::CoreException& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            EXPECT_NE(std::string(e.what()).find(
                          "The score file is too large to show: it holds more than 140,000 beats"),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace

namespace {

// Container bytes whose entry `name` announces `size` unpacked bytes in both of its ZIP headers
// while its packed data stays as it was: what a compressed bomb looks like to a reader that
// checks the announced size (the reader must refuse it before unpacking anything).
QByteArray announcing(QByteArray bytes, const QByteArray& name, quint32 size)
{
    const auto patch = [&](const QByteArray& signature, int nameAt, int sizeAt) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0;
             at = bytes.indexOf(signature, at + 4)) {
            if (bytes.mid(at + nameAt, name.size()) == name)
                qToLittleEndian(size, bytes.data() + at + sizeAt);
        }
    };
    patch("PK\x03\x04", 30, 22); // local header: name at 30, unpacked size at 22
    patch("PK\x01\x02", 46, 24); // central record: name at 46, unpacked size at 24
    return bytes;
}

} // namespace

// An entry announcing 500 MB is refused by its announcement with the reader's own limit, before
// anything is unpacked or converted: unpacking it first cost gigabytes. (The packed data here
// is a few bytes: a reader that unpacked first would fail on the short data instead.)
TEST_F(Native, CompressedEntriesAreRefusedByTheirAnnouncedSize)
{
    const quint32 bomb = 500u << 20;
    filesystem::RAMFileSystem native;
    native.setFileData("score.kvif", kv::ScoreSerializer::write(*richScore()));
    const QByteArray kvx = filesystem::ContainerFileSystem::encode(native);
    const QByteArray manifest = "<container><rootfiles><rootfile full-path=\"score.xml\"/>"
                                "</rootfiles></container>";
    filesystem::RAMFileSystem compressed;
    compressed.setFileData("META-INF/container.xml", manifest);
    compressed.setFileData("score.xml", "<score-partwise><part id=\"P1\"/></score-partwise>");
    const QByteArray mxl = filesystem::ContainerFileSystem::encode(compressed, false);
    ASSERT_TRUE(loaded(kvx));

    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"native score entry", announcing(kvx, "score.kvif", bomb), "larger than 64 MB"},
        {"native score entry just past the limit",
         announcing(kvx, "score.kvif", quint32(kv::NativeImporter::MaxScoreEntrySize + 1)),
         "larger than 64 MB"},
        {"compressed MusicXML score", announcing(mxl, "score.xml", bomb), "larger than 64 MB"},
        {"compressed MusicXML manifest", announcing(mxl, "META-INF/container.xml", bomb),
         "oversized META-INF/container.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            if (c.bytes.startsWith("PK")) {
                kv::Score score;
                kv::MusicXmlImporter::loadBytes(c.bytes, score);
            } else {
                loaded(c.bytes);
            }
            ADD_FAILURE() << "accepted";
        } catch (const kv::CoreException& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// A page too large or too small to draw (a silently empty view, a cut-off print) is brought
// into range, and the load says so; a page in range is kept as it is, silently.
TEST_F(Native, PaperSidesOutsideTheDrawableRangeAreClampedAndReported)
{
    const QByteArray good = kv::ScoreSerializer::write(*richScore());
    const qsizetype page = good.indexOf("<page ");
    ASSERT_GE(page, 0);
    const struct
    {
        const char* width;
        float expected;
        bool warned;
    } cases[] = {
        {"1e9", kv::ScoreSerializer::MaxPaperMm, true},
        {"1", kv::ScoreSerializer::MinPaperMm, true},
        {"297", 297.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        QByteArray xml = good;
        const qsizetype width = xml.indexOf("width=\"", page) + 7;
        xml.replace(width, xml.indexOf('"', width) - width, c.width);
        kv::Score score;
        kv::ScoreSerializer::read(xml, score);
        EXPECT_EQ(score.modelPrivate()->pageSetup().paperWidth, c.expected);
        const bool warned =
            std::any_of(score.loadWarnings().begin(), score.loadWarnings().end(),
                        [](const std::string& w) { return w.find("page size") != w.npos; });
        EXPECT_EQ(warned, c.warned);
    }
}

// A stored tempo outside 1 to 999 beats a minute is brought into that range as the file is
// read, once for the page and the player alike, and the load says so once; the tempo's label
// stays. A later tempo mark is brought into range too.
TEST_F(Native, StoredTemposOutsideThePlayableRangeAreClampedAndReported)
{
    const struct
    {
        const char* stored;
        double expected;
        bool warned;
    } cases[] = {
        {"-1", 1.0, true},     {"0", 1.0, true},      {"1", 1.0, false},
        {"999", 999.0, false}, {"1000", 999.0, true}, {"1e308", 999.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string xml =
            std::string("<kvif version=\"1\"><master tempo-label=\"Allegro\">"
                        "<automation type=\"512\" bar=\"0\" position=\"0\" value=\"") +
            c.stored + "\"/><automation type=\"512\" bar=\"1\" position=\"0\" value=\"" + c.stored +
            "\"/><bar/><bar/></master><track instrument=\"piano\"/></kvif>";
        kv::Score score;
        kv::ScoreSerializer::read(QByteArray::fromStdString(xml), score);
        const kv::MasterTrack& master = *score.masterTrack();
        EXPECT_DOUBLE_EQ(master.tempoValue(), c.expected);
        EXPECT_EQ(master.tempoLabel(), "Allegro");
        const kv::Automation* later = master.automation(kv::Automation::Tempo, 1, 0.0);
        ASSERT_NE(later, nullptr);
        EXPECT_DOUBLE_EQ(later->value(), c.expected);
        // What is played: the compiled tempo of each bar.
        const wyn::Timeline timeline = wyn::ScoreCompiler::compile(score);
        ASSERT_FALSE(timeline.tempos.empty());
        for (const auto& tempo : timeline.tempos)
            EXPECT_DOUBLE_EQ(tempo.quarterBpm, c.expected) << "at tick " << tempo.tick;
        const auto warnings =
            std::count_if(score.loadWarnings().begin(), score.loadWarnings().end(),
                          [](const std::string& w) { return w.find("tempo") != w.npos; });
        EXPECT_EQ(warnings, c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_EQ(score.loadWarnings().front(),
                      "2 tempos were brought into the range that can be played (1 to 999 beats "
                      "a minute)");
        }
    }
}

// A bar width, last system width, bar count per system or beat group past what a page can show
// (a last system a billion pages wide froze the player) is brought down to the largest one it
// can, and the load says so; a value in range is kept as it is, silently. A value that is no
// size at all stays refused.
TEST_F(Native, StoredLayoutPastWhatAPageShowsIsClampedAndReported)
{
    // {master} goes into the first master bar, {bar} into the track's first bar, {beat} into
    // its first beat; {systems}, {per-system} and {track-systems} are the stored layouts.
    const auto file = [](std::string master, std::string bar, std::string beat, std::string systems,
                         std::string perSystem, std::string trackSystems) {
        return "<kvif version=\"1\"><settings systems=\"" + systems + "\" bars-per-system=\"" +
               perSystem + "\"/><master><bar>" + master +
               "</bar><bar/></master><track instrument=\"piano\" systems=\"" + trackSystems +
               "\"><bar index=\"0\">" + bar + "<voice index=\"0\"><beat value=\"3\">" + beat +
               "</beat></voice></bar></track></kvif>";
    };
    const auto attribute = [](std::uint32_t id, const char* type, const std::string& value) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", id);
        return std::string("<attribute id=\"") + hex + "\" type=\"" + type + "\" value=\"" + value +
               "\"/>";
    };
    const auto counts = [](const QList<int>& list) {
        std::string text;
        for (int n : list)
            text += (text.empty() ? "" : " ") + std::to_string(n);
        return text;
    };
    using Read = std::function<std::string(kv::Score&)>;
    const auto masterValue = [](std::uint32_t id) -> Read {
        return
            [id](kv::Score& s) { return s.masterTrack()->masterBar(0)->attribute(id).getString(); };
    };
    const auto barValue = [](std::uint32_t id) -> Read {
        return [id](kv::Score& s) { return s.track(0)->bar(0)->attribute(id).getString(); };
    };
    const auto beatValue = [](std::uint32_t id) -> Read {
        return [id](kv::Score& s) {
            return s.track(0)->bar(0)->voice(0)->beat(0)->attribute(id).getString();
        };
    };
    const Read fullScoreLayout = [&](kv::Score& s) {
        return counts(s.modelPrivate()->fullScoreSystemsLayout()) + " / " +
               std::to_string(s.modelPrivate()->fullScoreDefaultBarCountBySystem());
    };
    const Read trackLayout = [&](kv::Score& s) { return counts(s.track(0)->systemsLayout()); };
    const std::string most = std::to_string(kv::ScoreModel::MaxBars);
    const struct
    {
        const char* name;
        std::string xml;
        Read read;
        std::string expected;
        bool warned;
    } cases[] = {
        {"last system a billion pages wide",
         file(attribute(kv::attr::MasterBarLastSystemWidth, "double", "1e9"), "", "", "", "", ""),
         masterValue(kv::attr::MasterBarLastSystemWidth), "1", true},
        {"last system of a single-track view",
         file("", attribute(kv::attr::BarLastSystemWidth, "double", "1e300"), "", "", "", ""),
         barValue(kv::attr::BarLastSystemWidth), "1", true},
        {"last system narrower than the page",
         file(attribute(kv::attr::MasterBarLastSystemWidth, "double", "0.75"), "", "", "", "", ""),
         masterValue(kv::attr::MasterBarLastSystemWidth), "0.75", false},
        {"bar width ratio",
         file(attribute(kv::attr::MasterBarWidthRatio, "double", "1e308"), "", "", "", "", ""),
         masterValue(kv::attr::MasterBarWidthRatio), "10000", true},
        {"bar width ratio of a single-track view",
         file("", attribute(kv::attr::BarWidthRatio, "int", "2000000000"), "", "", "", ""),
         barValue(kv::attr::BarWidthRatio), "10000", true},
        {"bar width ratio at the largest",
         file(attribute(kv::attr::MasterBarWidthRatio, "double", "10000"), "", "", "", "", ""),
         masterValue(kv::attr::MasterBarWidthRatio), "10000", false},
        {"beat group",
         file(attribute(kv::attr::BeatGroupSizeFirst, "int", "2000000000"), "", "", "", "", ""),
         masterValue(kv::attr::BeatGroupSizeFirst), "4096", true},
        {"tuplet group",
         file("", "", attribute(kv::attr::BeatTupletGroup, "uint", "4000000000"), "", "", ""),
         beatValue(kv::attr::BeatTupletGroup), "4096", true},
        {"secondary beam breaks",
         file("", "", attribute(kv::attr::BeatSecondaryBeamBreak, "int", "99"), "", "", ""),
         beatValue(kv::attr::BeatSecondaryBeamBreak), "8", true},
        {"bars per system of the full score",
         file("", "", "", "2000000000 2000000000", "2000000000", ""), fullScoreLayout,
         most + " " + most + " / " + most, true},
        {"bars per system of a track", file("", "", "", "", "", "3 2000000000"), trackLayout,
         "3 " + most, true},
        {"bars per system in range", file("", "", "", "1 1", "2", "2"), fullScoreLayout, "1 1 / 2",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kv::Score score;
        kv::ScoreSerializer::read(QByteArray::fromStdString(c.xml), score);
        EXPECT_EQ(c.read(score), c.expected);
        const bool warned = std::any_of(
            score.loadWarnings().begin(), score.loadWarnings().end(),
            [](const std::string& w) { return w.find("stored layout value") != w.npos; });
        EXPECT_EQ(warned, c.warned);
    }
    const std::pair<const char*, const char*> refused[] = {
        {"double", "-1"}, {"double", "inf"}, {"double", "nan"}, {"string", "wide"}};
    for (const auto& [type, value] : refused) {
        SCOPED_TRACE(value);
        kv::Score score;
        EXPECT_THROW(kv::ScoreSerializer::read(
                         QByteArray::fromStdString(
                             file(attribute(kv::attr::MasterBarLastSystemWidth, type, value), "",
                                  "", "", "", "")),
                         score),
                     kv::CoreException);
    }
}

// A chord holding one pitch on two steps (G#4 and Ab4), a triple sharp and a head written as
// none come back from a saved file as they were.
TEST_F(Native, UnisonsTripleSharpsAndHeadlessNotesComeBack)
{
    testsupport::ScoreBuilder b;
    b.bars(1).track("piano", "Keys").fill(0, 0, "1@68");
    auto score = b.build();
    kv::Beat* beat = score->track(0)->bar(0)->voice(0)->beat(0);
    beat->note(0)->setSpelling({4, kv::Sharp});
    kv::Note* unison = beat->addUnisonNote(68);
    ASSERT_NE(unison, nullptr);
    unison->setSpelling({5, kv::Flat});
    kv::Note* triple = beat->addPitchedNote(70);
    ASSERT_TRUE(triple->setSpelling({4, kv::DoubleSharp, true, 1}));
    triple->setHeadShape(kv::Note::NoHead);
    auto copy = loaded(saved(*score));
    EXPECT_EQ(kv::dumpScore(*copy), kv::dumpScore(*score));
    const kv::Beat* copied = copy->track(0)->bar(0)->voice(0)->beat(0);
    ASSERT_EQ(copied->noteCount(), 3);
    EXPECT_EQ(copied->note(1)->pitch(), 68);
    EXPECT_EQ(copied->note(1)->displayedName(), (kv::NoteName{5, kv::Flat, 4}));
    EXPECT_EQ(copied->note(2)->displayedName(), (kv::NoteName{4, kv::DoubleSharp, 4}));
    EXPECT_EQ(copied->note(2)->headShape(), kv::Note::NoHead);
}

// G#4 and Ab4 in one chord, and only the Ab tied on to the next: the tie comes back from a
// saved file on the Ab.
TEST_F(Native, ATieBetweenUnisonsComesBackOnItsStep)
{
    testsupport::ScoreBuilder b;
    b.bars(1).track("piano", "Keys").fill(0, 0, "2@68 2@68");
    auto score = b.build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    kv::Note* flat = voice->beat(0)->addUnisonNote(68);
    ASSERT_NE(flat, nullptr);
    flat->setSpelling({5, kv::Flat});
    voice->beat(0)->note(0)->setSpelling({4, kv::Sharp});
    voice->beat(1)->note(0)->setSpelling({5, kv::Flat});
    voice->beat(1)->note(0)->setTieDestination(true);
    auto copy = loaded(saved(*score));
    const kv::Voice* copied = copy->track(0)->bar(0)->voice(0);
    ASSERT_EQ(copied->beat(0)->noteCount(), 2);
    const kv::Note* sharpCopy = copied->beat(0)->note(0);
    const kv::Note* flatCopy = copied->beat(0)->note(1);
    const kv::Note* tiedCopy = copied->beat(1)->note(0);
    EXPECT_EQ(flatCopy->displayedName(), (kv::NoteName{5, kv::Flat, 4}));
    EXPECT_EQ(tiedCopy->tieOrigin(), flatCopy);
    EXPECT_EQ(flatCopy->tieDestination(), tiedCopy);
    EXPECT_FALSE(sharpCopy->isTieOrigin());
}
