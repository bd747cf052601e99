#include "renderer/staves/kvbeatgrouping.h"

#include "filesystem/memorystream.h"
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/scoreio.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ScoreBuilder;

struct Beats
{
    std::unique_ptr<kv::Score> score;

    kv::Bar& bar() const { return *score->track(0)->bar(0); }
    kv::Beat& beat(int i, int voice = 0) const { return *bar().voice(voice)->beat(i); }
    BeatLayoutRecords layout(int voice = 0) const
    {
        BeatLayoutVoices voices;
        KVBeatGrouping::buildBeatLayouts(bar(), voices);
        return voices[size_t(voice)];
    }
};

// One bar of a piano track in n/d; "8@60" is an eighth note, "8" an eighth rest.
Beats bar(int numerator, int denominator, const char* rhythm, bool pickup = false)
{
    ScoreBuilder builder;
    builder.bars(1, numerator, denominator);
    if (pickup)
        builder.anacrusis();
    builder.track("piano").at(0).beats(rhythm);
    return {builder.build()};
}

// Beam flags as text: "[" first of a beam group, "=" inside, "]" last, "-" unbeamed.
std::string beams(const BeatLayoutRecords& records)
{
    std::string s;
    for (const BeatLayoutRecord& r : records)
        s += !r.beamed ? '-' : r.beamStart ? '[' : r.beamEnd ? ']' : '=';
    return s;
}

// Tuplet brackets as text: "<" first, ">" last, "x" alone (first and last), "-" neither.
std::string brackets(const BeatLayoutRecords& records)
{
    std::string s;
    for (const BeatLayoutRecord& r : records)
        s += r.tupletStart && r.tupletEnd ? 'x' : r.tupletStart ? '<' : r.tupletEnd ? '>' : '-';
    return s;
}

TEST(BeatGrouping, BeamsFollowTheTimeSignaturesBeatGroups)
{
    const struct
    {
        int n;
        int d;
        const char* rhythm;
        const char* beams;
        bool pickup;
    } cases[] = {
        {4, 4, "8@60 8@60 8@60 8@60 8@60 8@60 8@60 8@60", "[][][][]", false},
        {6, 8, "8@60 8@60 8@60 8@60 8@60 8@60", "[=][=]", false},
        {5, 8, "8@60 8@60 8@60 8@60 8@60", "[=][]", false},
        {7, 8, "8@60 8@60 8@60 8@60 8@60 8@60 8@60", "[=][][]", false},
        // The tenth eighth is a group of its own.
        {10, 8, "8@60 8@60 8@60 8@60 8@60 8@60 8@60 8@60 8@60 8@60", "[=][=][=]-", false},
        {2, 4, "16@60 16@60 16@60 16@60 8@60 16@60 16@60", "[==][=]", false},
        {4, 4, "4@60 8@60 8@60 2@60", "-[]-", false},
        // Trailing rests leave the group; a note and rests alone is not beamed.
        {6, 8, "8@60 8@60 8 8@60 8@60 8@60", "[]-[=]", false},
        {4, 4, "8@60 8 8@60 8@60 8@60 8@60 8@60 8@60", "--[][][]", false},
        {6, 8, "8 8@60 8@60 4.@60", "-[]-", false},
        // A pick-up of three eighths starts half a beat before the last quarter of 4/4.
        {4, 4, "8@60 8@60 8@60", "-[]", true},
        {4, 4, "8@60 8@60 8@60", "[]-", false},
    };
    for (const auto& c : cases) {
        const Beats b = bar(c.n, c.d, c.rhythm, c.pickup);
        EXPECT_EQ(beams(b.layout()), c.beams) << c.n << "/" << c.d << " " << c.rhythm;
    }
}

TEST(BeatGrouping, BeamingAttributesForceOrBreakBeams)
{
    const struct
    {
        int beat;
        int beaming;
        const char* beams;
    } cases[] = {
        {1, 1, "[==][][]"}, // the third eighth joins across the beat
        {0, 2, "--[][][]"}, // the first eighth ends its group at once
        {2, 2, "[]--[][]"},
        {3, 1, "[][==][]"},
    };
    for (const auto& c : cases) {
        const Beats b = bar(4, 4, "8@60 8@60 8@60 8@60 8@60 8@60 8@60 8@60");
        ASSERT_TRUE(b.beat(c.beat).setAttribute(kv::attr::BeatBeaming, c.beaming));
        EXPECT_EQ(beams(b.layout()), c.beams) << c.beat << " " << c.beaming;
    }
}

TEST(BeatGrouping, MasterBarGroupsReplaceTheDefaults)
{
    // 4/4 eighths grouped 3+3+2.
    const Beats b = bar(4, 4, "8@60 8@60 8@60 8@60 8@60 8@60 8@60 8@60");
    kv::MasterBar& mb = *b.bar().masterBar();
    ASSERT_TRUE(mb.setAttribute(kv::attr::BeatGroupUnit, 8));
    // Without sizes the unit alone is not used.
    EXPECT_EQ(KVBeatGrouping::beatGroups(mb), KVBeatGrouping::defaultBeatGroups(4, 4));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            mb.setAttribute(kv::attr::BeatGroupSizeFirst + std::uint32_t(i), i < 2 ? 3 : 2));
    EXPECT_EQ(beams(b.layout()), "[=][=][]");
    // A refused unit leaves the groups as they were.
    EXPECT_FALSE(mb.setAttribute(kv::attr::BeatGroupUnit, 0));
    EXPECT_EQ(beams(b.layout()), "[=][=][]");
}

TEST(BeatGrouping, DefaultGroupTable)
{
    using Groups = KVBeatGrouping::BeatGroups;
    const struct
    {
        int n;
        int d;
        Groups groups;
    } cases[] = {
        {4, 4, {8, {2, 2, 2, 2}}},
        {1, 16, {16, {1}}},
        {2, 1, {8, {4, 4, 4, 4}}},
        {10, 8, {8, {3, 3, 3, 1}}},
        {10, 16, {8, {2, 2, 2, 2, 2}}},
        {7, 32, {32, {3, 2, 2}}},
        {32, 8, {8, std::vector<int>(16, 2)}},
        // Outside the table: threes when the numerator is a multiple of 3, else twos.
        {33, 8, {8, std::vector<int>(11, 3)}},
        {5, 12, {12, {2, 2, 1}}},
    };
    for (const auto& c : cases) {
        const Groups groups = KVBeatGrouping::defaultBeatGroups(c.n, c.d);
        EXPECT_EQ(groups.unit, c.groups.unit) << c.n << "/" << c.d;
        EXPECT_EQ(groups.sizes, c.groups.sizes) << c.n << "/" << c.d;
    }
}

TEST(BeatGrouping, TupletsAreBracketedAndBeamedByGroup)
{
    const struct
    {
        const char* rhythm;
        const char* brackets;
        const char* beams;
    } cases[] = {
        {"8t3@60 8t3@60 8t3@60 4@60 2@60", "<->--", "[=]--"},
        // An incomplete triplet: each record bracketed alone, beams cut.
        {"8t3@60 8t3@60 4@60 2@60", "xx--", "----"},
        {"16t5@60 16t5@60 16t5@60 16t5@60 16t5@60 4@60 2@60", "<--->--", "[===]--"},
        // Two triplets in a row: two brackets, each beamed.
        {"8t3@60 8t3@60 8t3@60 8t3@60 8t3@60 8t3@60 2@60", "<-><->-", "[=][=]-"},
        // A rest at the end of a triplet stays out of its beam.
        {"8t3@60 8t3@60 8t3 4@60 2@60", "<->--", "[]---"},
    };
    for (const auto& c : cases) {
        const Beats b = bar(4, 4, c.rhythm);
        const BeatLayoutRecords records = b.layout();
        EXPECT_EQ(brackets(records), c.brackets) << c.rhythm;
        EXPECT_EQ(beams(records), c.beams) << c.rhythm;
    }
    const BeatLayoutRecords triplets = bar(4, 4, "8t3@60 8t3@60 8t3@60 4@60 2@60").layout();
    EXPECT_EQ(triplets[1].offset, utils::rational(1, 3));
    EXPECT_EQ(triplets[1].length, utils::rational(1, 3));
    EXPECT_EQ(triplets[1].tupletEnters, 3);
    EXPECT_EQ(triplets[1].tupletTimes, 2);
    EXPECT_EQ(triplets[1].noteValue, 5);
}

TEST(BeatGrouping, ExplicitTupletGroups)
{
    const struct
    {
        int length;
        const char* brackets;
        const char* beams;
    } cases[] = {
        {6, "<---->-", "[====]-"},
        {7, "<-><->-", "[=][=]-"}, // longer than the tuplet run: ignored
        {1, "<-><->-", "[=][=]-"},
    };
    for (const auto& c : cases) {
        const Beats b = bar(4, 4, "8t3@60 8t3@60 8t3@60 8t3@60 8t3@60 8t3@60 2@60");
        b.beat(0).setAttribute(kv::attr::BeatTupletGroup, c.length);
        const BeatLayoutRecords records = b.layout();
        EXPECT_EQ(brackets(records), c.brackets) << c.length;
        EXPECT_EQ(beams(records), c.beams) << c.length;
    }
    // A group of two inside a run closes the bracket before it and opens the one after it.
    const Beats b = bar(4, 4, "8t3@60 8t3@60 8t3@60 8t3@60 8t3@60 8t3@60 2@60");
    b.beat(2).setAttribute(kv::attr::BeatTupletGroup, 2);
    EXPECT_EQ(brackets(b.layout()), "<><><>-");
}

TEST(BeatGrouping, ValuesBeyondAWholeOrA256thAreShownAsTheirOwnValue)
{
    using R = kv::RhythmValue;
    const struct
    {
        int value;
        int n;
        int m;
        KVBeatGrouping::ShownRhythm shown;
    } cases[] = {
        {R::TwoHundredFiftySixth, 2, 1, {11, 0, 0, 0}}, // 512th
        {R::TwoHundredFiftySixth, 4, 1, {12, 0, 0, 0}}, // 1024th
        {R::TwoHundredFiftySixth, 4, 3, {11, 1, 0, 0}}, // dotted 512th
        {R::TwoHundredFiftySixth, 3, 1, {11, 0, 3, 2}}, // 512th triplet
        {R::TwoHundredFiftySixth, 8, 1, {10, 0, 8, 1}}, // a 2048th has no value of its own
        {R::Whole, 1, 2, {1, 0, 0, 0}},                 // breve
        {R::Whole, 1, 4, {0, 0, 0, 0}},                 // long
        {R::Whole, 1, 3, {1, 1, 0, 0}},                 // dotted breve
        {R::Whole, 1, 6, {0, 1, 0, 0}},                 // dotted long
        {R::Whole, 4, 7, {2, 0, 4, 7}},                 // no shorter form: kept
        {R::Whole, 3, 2, {2, 0, 3, 2}},                 // a whole-note triplet stays one
        {R::Eighth, 3, 2, {5, 0, 3, 2}},
        {R::Quarter, 0, 0, {4, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        R rhythm(c.value);
        if (c.n > 0)
            rhythm.setPrimaryTuplet(c.n, c.m);
        const KVBeatGrouping::ShownRhythm shown = KVBeatGrouping::shownRhythm(rhythm);
        EXPECT_EQ(shown, c.shown) << c.value << " " << c.n << ":" << c.m << " gives "
                                  << shown.noteValue << "/" << shown.dots << "/" << shown.enters
                                  << ":" << shown.times;
    }

    // Their records carry the value and no tuplet to bracket; 512ths still beam.
    const BeatLayoutRecords tiny = bar(4, 4, "256t2:1@60 256t2:1@60 1t1:2@60").layout();
    ASSERT_EQ(tiny.size(), 3u);
    EXPECT_EQ(tiny[0].noteValue, 11);
    EXPECT_EQ(brackets(tiny), "---");
    EXPECT_EQ(beams(tiny), "[]-");
    EXPECT_EQ(tiny[2].noteValue, 1);
    EXPECT_FALSE(tiny[2].hasTuplet);
}

TEST(BeatGrouping, NestedTupletsStoredAsOneRatioAreOneBracketedGroup)
{
    const struct
    {
        const char* rhythm;
        const char* outer;
        const char* inner;
        const char* beams;
        int enters; // of the nested tuplet
        int times;
    } cases[] = {
        // A quintuplet of sixteenths (15:8 = 3:2 x 5:4) inside a triplet of eighths.
        {"8t3@60 8t3@60 16t15@60 16t15@60 16t15@60 16t15@60 16t15@60 8t3@60 8t3@60", "<------->",
         "--<--->--", "[=======]", 5, 4},
        // Nested groups at both ends of the enclosing one.
        {"16t15@60 16t15@60 16t15@60 16t15@60 16t15@60 8t3@60 8t3@60 16t15@60 16t15@60 "
         "16t15@60 16t15@60 16t15@60",
         "<---------->", "<--->--<--->", "[==========]", 5, 4},
        // A triplet of eighths (9:4) inside a triplet of quarters.
        {"4t3@60 4t3@60 8t9:4@60 8t9:4@60 8t9:4@60", "<--->", "--<->", "--[=]", 3, 2},
    };
    for (const auto& c : cases) {
        const BeatLayoutRecords records = bar(2, 4, c.rhythm).layout();
        EXPECT_EQ(brackets(records), c.outer) << c.rhythm;
        std::string inner;
        for (const BeatLayoutRecord& r : records) {
            inner += r.innerStart && r.innerEnd ? 'x' : r.innerStart ? '<' : r.innerEnd ? '>' : '-';
            EXPECT_EQ(r.tupletEnters, 3) << c.rhythm;
            EXPECT_EQ(r.tupletTimes, 2) << c.rhythm;
            if (r.hasInnerTuplet) {
                EXPECT_EQ(r.innerEnters, c.enters) << c.rhythm;
                EXPECT_EQ(r.innerTimes, c.times) << c.rhythm;
            }
        }
        EXPECT_EQ(inner, c.inner) << c.rhythm;
        EXPECT_EQ(beams(records), c.beams) << c.rhythm;
    }

    // A run stored with a multiple of its neighbour's ratio (9:6 next to 3:2) is of that tuplet:
    // one bracket and one number over both, and no nested label. Alone, it is labelled as the
    // group its reduced ratio makes.
    const struct
    {
        const char* rhythm;
        const char* brackets;
    } scaled[] = {
        {"8t3@60 8t9:6@60 8t9:6@60 4@60", "<->-"},
        {"8t9:6@60 8t9:6@60 8t3@60 4@60", "<->-"},
        {"8t9:6@60 8t9:6@60 8t9:6@60 4@60", "<->-"},
    };
    for (const auto& c : scaled) {
        const BeatLayoutRecords records = bar(2, 4, c.rhythm).layout();
        EXPECT_EQ(brackets(records), c.brackets) << c.rhythm;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FALSE(records[i].hasInnerTuplet) << c.rhythm << " " << i;
            EXPECT_EQ(records[i].tupletEnters, 3) << c.rhythm << " " << i;
            EXPECT_EQ(records[i].tupletTimes, 2) << c.rhythm << " " << i;
        }
    }

    // Without a neighbour to nest in, an incomplete run keeps a bracket per record.
    const BeatLayoutRecords alone =
        bar(4, 4, "16t15@60 16t15@60 16t15@60 16t15@60 16t15@60 2@60").layout();
    EXPECT_EQ(brackets(alone), "xxxxx-");
    EXPECT_FALSE(alone[0].hasInnerTuplet);

    // A tuplet the model holds nested (a secondary ratio) is bracketed the same way.
    Beats held = bar(2, 4, "8t3@60 8t3@60 16@60 16@60 16@60 16@60 16@60 8t3@60 8t3@60");
    for (int i = 2; i <= 6; ++i) {
        kv::RhythmValue r(kv::RhythmValue::Sixteenth);
        r.setPrimaryTuplet(3, 2);
        r.setSecondaryTuplet(5, 4);
        held.beat(i).setRhythm(r);
    }
    const BeatLayoutRecords nested = held.layout();
    EXPECT_EQ(brackets(nested), "<------->");
    EXPECT_TRUE(nested[2].innerStart);
    EXPECT_TRUE(nested[6].innerEnd);
    EXPECT_EQ(nested[4].innerEnters, 5);
}

TEST(BeatGrouping, TupletRecordsWithAZeroSideAreNotGrouped)
{
    BeatLayoutRecords records(3);
    for (BeatLayoutRecord& r : records) {
        r.noteValue = 5;
        r.length = utils::rational(1, 2);
        r.hasTuplet = true;
        r.tupletEnters = 3;
        r.tupletTimes = 0;
    }
    EXPECT_NO_THROW(KVBeatGrouping::groupTuplets(records));
    EXPECT_EQ(brackets(records), "---");
}

TEST(BeatGrouping, GraceRunsGetAGroupAndASizeByTheirLength)
{
    const struct
    {
        const char* rhythm;
        const char* groups; // "(" first, "-" inside, ")" last, "." no group
        int noteValue;
    } cases[] = {
        {"g8@60 4@60 2.@60", "...", 5},
        {"g16@60 g16@60 4@60 2.@60", "()..", 5},
        {"g8@60 g8@60 g8@60 4@60 2.@60", "(-)..", 6},
        {"g8@60 g8@60 g8@60 g8@60 4@60 2.@60", "(--)..", 6},
        {"g8@60 g8@60 g8@60 g8@60 g8@60 4@60 2.@60", "(---)..", 7},
    };
    for (const auto& c : cases) {
        const Beats b = bar(4, 4, c.rhythm); // the records point into its score
        const BeatLayoutRecords records = b.layout();
        std::string groups;
        for (const BeatLayoutRecord& r : records) {
            groups += !r.inGraceGroup ? '.' : r.graceStart ? '(' : r.graceEnd ? ')' : '-';
            if (r.beat->isGraced()) {
                EXPECT_EQ(r.noteValue, c.noteValue) << c.rhythm;
            }
            EXPECT_FALSE(r.beamed) << c.rhythm;
        }
        EXPECT_EQ(groups, c.groups) << c.rhythm;
    }
}

TEST(BeatGrouping, EveryVoiceGetsItsOwnRecords)
{
    ScoreBuilder builder;
    builder.bars(1)
        .track("piano")
        .at(0, 0)
        .beats("2@60 2@60")
        .at(0, 2)
        .beats("8@50 8@50 4@50 2@50");
    const auto score = builder.build();
    BeatLayoutVoices voices;
    voices[1].resize(5); // stale records are dropped
    KVBeatGrouping::buildBeatLayouts(*score->track(0)->bar(0), voices);
    EXPECT_EQ(voices[0].size(), 2u);
    EXPECT_TRUE(voices[1].empty());
    EXPECT_EQ(beams(voices[2]), "[]--");
    EXPECT_EQ(voices[2][2].offset, utils::rational(1));
    EXPECT_TRUE(voices[3].empty());
}

TEST(BeamEdits, BreakAndJoinBetweenNeighbours)
{
    // Records as text: the note value digit, then "[", "=", "]" or "-" for the beam flags, and
    // "!" for a forced break.
    auto parse = [](const std::string& text) {
        BeatLayoutRecords records;
        for (size_t i = 0; i < text.size(); i += 2) {
            BeatLayoutRecord r;
            r.noteValue = text[i] - '0';
            const char f = text[i + 1];
            r.beamed = f != '-' && f != '!';
            r.beamStart = f == '[';
            r.beamEnd = f == ']';
            r.forceBreak = f == '!';
            records.push_back(r);
        }
        return records;
    };
    const struct
    {
        bool join;
        const char* before;
        const char* after;
    } cases[] = {
        {false, "5[5=5]", "5-5[5]"}, // between the first two of three
        {false, "5=5]", "5]5-"},     {false, "5[5]", "5-5-"},
        {false, "4-5-", "4-5-"}, // nothing to cut
        {true, "5-5-", "5[5]"},      {true, "5]5[", "5=5="},
        {true, "5-5[", "5[5="},      {true, "5]5-", "5=5]"},
        {true, "4-5-", "4-5-"}, // a quarter has no beam
        {true, "5!5-", "5!5-"}, // a forced break stays
    };
    for (const auto& c : cases) {
        BeatLayoutRecords records = parse(c.before);
        if (c.join)
            KVBeatGrouping::joinBeam(records[0], records[1]);
        else
            KVBeatGrouping::breakBeam(records[0], records[1]);
        std::string text;
        for (const BeatLayoutRecord& r : records) {
            text += char('0' + r.noteValue);
            text += r.forceBreak  ? '!'
                    : !r.beamed   ? '-'
                    : r.beamStart ? '['
                    : r.beamEnd   ? ']'
                                  : '=';
        }
        EXPECT_EQ(text, c.after) << (c.join ? "join " : "break ") << c.before;
    }
}

TEST(BeamEdits, SimpleDurationsAndCommonTuplets)
{
    EXPECT_TRUE(KVBeatGrouping::isSimpleDuration(utils::rational(3, 2), 3));
    EXPECT_TRUE(KVBeatGrouping::isSimpleDuration(utils::rational(5, 4), 5));
    EXPECT_TRUE(KVBeatGrouping::isSimpleDuration(utils::rational(9, 4), 3));  // dotted
    EXPECT_TRUE(KVBeatGrouping::isSimpleDuration(utils::rational(21, 4), 3)); // double-dotted
    EXPECT_FALSE(KVBeatGrouping::isSimpleDuration(utils::rational(1), 3));
    EXPECT_FALSE(KVBeatGrouping::isSimpleDuration(utils::rational(24), 3)); // 3 x 8: too long
    EXPECT_TRUE(KVBeatGrouping::isCommonTuplet(2, 3));
    EXPECT_TRUE(KVBeatGrouping::isCommonTuplet(13, 8));
    EXPECT_FALSE(KVBeatGrouping::isCommonTuplet(8, 6));
    EXPECT_FALSE(KVBeatGrouping::isCommonTuplet(3, 4));
}

// Checks that every bar of score groups into well-formed beams, brackets and grace groups;
// returns the number of beam groups.
int expectWellFormedGroups(const kv::Score& score, const std::string& name)
{
    int beamGroups = 0;
    for (int t = 0; t < score.trackCount(); ++t) {
        const kv::Track& track = *score.track(t);
        for (int staff = 0; staff < track.staffCount(); ++staff) {
            for (int b = 0; b < track.barCount(); ++b) {
                BeatLayoutVoices voices;
                KVBeatGrouping::buildBeatLayouts(*track.bar(b, staff), voices);
                for (const BeatLayoutRecords& records : voices) {
                    const std::string where = name + " track " + std::to_string(t) + " bar " +
                                              std::to_string(b) + " " + beams(records);
                    bool open = false;
                    size_t length = 0;
                    for (const BeatLayoutRecord& r : records) {
                        if (r.beamed) {
                            EXPECT_GE(r.noteValue, 5) << where;
                            EXPECT_EQ(r.beamStart, !open) << where;
                            open = true;
                            ++length;
                            if (r.beamStart || r.beamEnd) {
                                EXPECT_FALSE(r.beat->isRest() || r.beat->isGraced()) << where;
                            }
                            if (r.beamEnd) {
                                EXPECT_GE(length, 2u) << where;
                                open = false;
                                length = 0;
                                ++beamGroups;
                            }
                        } else {
                            EXPECT_FALSE(open || r.beamStart || r.beamEnd) << where;
                        }
                        if (r.tupletStart || r.tupletEnd) {
                            EXPECT_TRUE(r.hasTuplet) << where;
                        }
                        if (r.graceStart || r.graceEnd) {
                            EXPECT_TRUE(r.inGraceGroup) << where;
                        }
                    }
                    EXPECT_FALSE(open) << where;
                }
            }
        }
    }
    return beamGroups;
}

std::unique_ptr<kv::Score> loadScore(const QString& path)
{
    kv::registerScoreImporters();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    filesystem::MemoryStream stream(file.readAll(), false);
    auto score = std::make_unique<kv::Score>();
    score->load(stream);
    return score;
}

TEST(BeatGrouping, ExampleScoresGiveWellFormedGroups)
{
    int beamGroups = 0;
    for (const char* name :
         {"ember-road", "study-in-a-minor", "harbour-lights", "backbeat-groove"}) {
        const auto score = loadScore(qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                                     "/src/resources/examples/" + name + ".kvx");
        ASSERT_TRUE(score && score->trackCount() > 0) << name;
        beamGroups += expectWellFormedGroups(*score, name);
    }
    EXPECT_GT(beamGroups, 20);
}

TEST(BeatGrouping, CorpusScoresGiveWellFormedGroups)
{
    const QString root = qEnvironmentVariable("PLENORA_CORPUS_DIR");
    const QDir dir(root + "/musicxml-testsuite");
    if (root.isEmpty() || !dir.exists())
        GTEST_SKIP() << "no corpus";
    int beamGroups = 0;
    for (const QString& name : dir.entryList({"*.xml", "*.mxl", "*.musicxml"}, QDir::Files)) {
        try {
            if (const auto score = loadScore(dir.filePath(name)))
                beamGroups += expectWellFormedGroups(*score, name.toStdString());
        } catch (const std::exception&) {
            // Files the importer refuses are the import tests' concern.
        }
    }
    // The suite's files write their beams, most of them longer than the time signature's
    // groups: fewer, longer groups than by the signature alone.
    EXPECT_GT(beamGroups, 80);
}

} // namespace
