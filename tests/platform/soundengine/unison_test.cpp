#include "enginefixtures.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"
#include "wyn/conductor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wyn;
using namespace enginetest;
using testsupport::ScoreBuilder;

namespace {

constexpr double kRate = 44100.0;

// Where notes go in the first bar of the score: a staff and voice of the one track, a rhythm
// in the builder's notation, and which of its beats are tied to the beat before.
struct Part
{
    int staff = 0;
    int voice = 0;
    const char* rhythm = "";
    std::vector<int> tiedBeats = {};
};

// Two 4/4 bars at 120 (a quarter is half a second) of one track with the parts in the first.
std::unique_ptr<kv::Score> scoreOf(const char* instrument, const std::vector<Part>& parts)
{
    ScoreBuilder builder;
    builder.bars(2).tempo(120).track(instrument);
    builder.currentTrack().setStaffCount(2);
    for (const Part& p : parts) {
        builder.at(0, p.voice, p.staff).beats(p.rhythm);
        const kv::Voice* voice = builder.currentTrack().bar(0, p.staff)->voice(p.voice);
        for (int beat : p.tiedBeats)
            voice->beat(beat)->note(0)->setTieDestination(true);
    }
    return builder.build();
}

struct Heard
{
    Render render;
    double from = 0.0; // score seconds of the first frame heard
};

// Plays the score from its start; after playFor seconds (when > 0) jumps to seekTo seconds
// (when >= 0), and listens from there.
Heard play(kv::Score& score, double playFor, double seekTo)
{
    Conductor c("Document");
    c.connectToScore(&score);
    c.build();
    c.flushSample();
    c.play();
    if (playFor > 0.0)
        pull(c, {1024}, static_cast<std::int64_t>(playFor * kRate));
    Heard h;
    if (seekTo >= 0.0) {
        const auto hundredths = static_cast<int>(std::lround(seekTo * 200)); // of a quarter
        EXPECT_TRUE(c.seekTo(0, utils::rational(hundredths, 100)));
        h.from = seekTo;
    } else {
        h.from = playFor > 0.0 ? playFor : 0.0;
    }
    h.render = pull(c, {1024}, static_cast<std::int64_t>(6 * kRate));
    c.connectToScore(nullptr);
    return h;
}

// RMS of both channels between two score times, in seconds.
double rms(const Heard& h, double from, double to)
{
    const auto a = static_cast<std::size_t>(std::max(0.0, (from - h.from) * kRate));
    const auto b = static_cast<std::size_t>(std::max(0.0, (to - h.from) * kRate));
    if (b <= a || b > h.render.left.size())
        return -1.0;
    const double e = energy(h.render.left, a, b) + energy(h.render.right, a, b);
    return std::sqrt(e / (2.0 * static_cast<double>(b - a)));
}

// Notes of one key in several voices or staves of a track: the key sounds until the last note
// that holds it ends, and is released then. Each row is heard against its control, the note
// that should ring longest played alone: just before its end the row sounds at least half as
// loud as the control, and half a second after it the row has died away as the control has.
TEST(Unison, AKeySoundsUntilTheLastNoteHoldingItEnds)
{
    struct Row
    {
        const char* what;
        const char* instrument;
        std::vector<Part> parts;
        std::vector<Part> control;
        double end;           // seconds: where the key stops sounding
        double tieAt = -1.0;  // seconds: a tie, where the key rings on without a new attack
        double playFor = 0.0; // then a jump ...
        double seekTo = -1.0; // ... to here
    };
    const Part whole{0, 0, "1@60"};
    const std::vector<Row> rows = {
        {"one note alone", "piano", {whole}, {whole}, 2.0},
        {"the shorter note in the first voice",
         "piano",
         {{0, 0, "8@60"}, {0, 1, "1@60"}},
         {whole},
         2.0},
        {"the shorter note in the second voice", "piano", {whole, {0, 1, "8@60"}}, {whole}, 2.0},
        {"the shorter note struck again inside the longer one",
         "piano",
         {whole, {0, 1, "4 8@60"}},
         {whole},
         2.0},
        {"the shorter note on the other staff", "piano", {whole, {1, 0, "8@60"}}, {whole}, 2.0},
        {"one key tied in two voices",
         "piano",
         {{0, 0, "2@72 2@72", {1}}, {0, 1, "2@72 2@72", {1}}},
         {{0, 0, "1@72"}},
         2.0,
         1.0},
        {"a tie in one voice across a shorter note in the other",
         "piano",
         {{0, 0, "2@60 2@60", {1}}, {0, 1, "8@60"}},
         {whole},
         2.0,
         1.0},
        {"one string and fret in two voices",
         "s-gtr6",
         {{0, 0, "1@3:5"}, {0, 1, "8@3:5"}},
         {{0, 0, "1@3:5"}},
         2.0},
        // The string sounds one note at a time: the second one, which ends with its beat.
        {"two frets struck on one string at once",
         "s-gtr6",
         {{0, 0, "4@3:5"}, {0, 1, "4@3:7"}},
         {{0, 0, "4@3:7"}},
         0.5},
        // A jump into the first note: the second, struck after the jump, sounds to its end.
        {"after a jump into the shorter note",
         "piano",
         {{0, 0, "2@60"}, {0, 1, "4 2.@60"}},
         {{0, 1, "4 2.@60"}},
         2.0,
         -1.0,
         0.0,
         0.25},
        // A jump while the whole note holds the key: what held it then holds it no more, and
        // the eighth struck afterwards ends with its beat.
        {"after a jump while a longer note holds the key",
         "piano",
         {whole, {0, 1, "2 8@60"}},
         {{0, 1, "2 8@60"}},
         1.25,
         -1.0,
         0.5,
         0.6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto score = scoreOf(row.instrument, row.parts);
        auto controlScore = scoreOf(row.instrument, row.control);
        const Heard heard = play(*score, row.playFor, row.seekTo);
        const Heard control = play(*controlScore, row.playFor, row.seekTo);
        const double beforeEnd = row.end - 0.15, atEnd = row.end - 0.03;
        const double later = row.end + 0.5, laterEnd = row.end + 0.7;
        const double controlSounding = rms(control, beforeEnd, atEnd);
        const double controlLater = rms(control, later, laterEnd);
        ASSERT_GT(controlSounding, 1e-4) << "the control sounds until its end";
        ASSERT_GE(controlLater, 0.0);
        ASSERT_LT(controlLater, 0.1 * controlSounding) << "the control dies away after its end";
        EXPECT_GT(rms(heard, beforeEnd, atEnd), 0.5 * controlSounding)
            << "the key falls silent before " << row.end << " s";
        EXPECT_LT(rms(heard, later, laterEnd), 0.1 * controlSounding + 2.0 * controlLater)
            << "the key still sounds after " << row.end << " s";
        if (row.tieAt > 0.0) {
            EXPECT_LT(rms(heard, row.tieAt + 0.02, row.tieAt + 0.12),
                      1.1 * rms(heard, row.tieAt - 0.12, row.tieAt - 0.02))
                << "the key is struck again at the tie";
        }
    }
}

} // namespace
