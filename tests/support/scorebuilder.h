#pragma once

#include "kv/direction.h"
#include "kv/score.h"

#include <memory>
#include <string>
#include <string_view>

namespace kv {
class Beat;
class Track;
} // namespace kv

namespace testsupport {

// Builds small scores for tests in a few lines:
//
//   auto score = ScoreBuilder().bars(4).track("e-gtr6", "Lead")
//                    .at(0).beats("4@0:3 8 8 g16@1:2 4. 8@5:0,4:2").build();
//
// A rhythm is a list of beats separated by spaces: an optional "g" (grace), the note value
// (1, 2, 4, 8 ... 256), dots, an optional tuplet "t3" (3 in the time of 2; "t5" 5:4 ...;
// "t9:4" 9 in the time of 4),
// then "@" and notes separated by commas: "string:fret" on stringed tracks, a MIDI pitch on
// others. A beat without notes is a rest. Malformed text throws std::invalid_argument, so a
// broken fixture fails loudly.
class ScoreBuilder
{
public:
    ScoreBuilder();
    ~ScoreBuilder();

    // Appends count bars in numerator/denominator.
    ScoreBuilder& bars(int count, int numerator = 4, int denominator = 4);
    ScoreBuilder& timeSignature(int bar, int numerator, int denominator);
    ScoreBuilder& keySignature(int bar, int accidentals);
    ScoreBuilder& repeat(int firstBar, int lastBar, int count = 2);
    ScoreBuilder& section(int bar, const std::string& letter, const std::string& text);
    ScoreBuilder& direction(int bar, kv::Direction d);
    ScoreBuilder& tempo(double bpm);
    ScoreBuilder& anacrusis();
    ScoreBuilder& property(int id, const std::string& value);

    // Adds a track and makes it the current one.
    ScoreBuilder& track(const std::string& instrumentId, const std::string& name = {});
    // Where the next beats go (bar, voice and staff of the current track).
    ScoreBuilder& at(int bar, int voice = 0, int staff = 0);
    ScoreBuilder& beats(std::string_view rhythm);
    // The same rhythm in each bar of a range of the current track and voice.
    ScoreBuilder& fill(int firstBar, int lastBar, std::string_view rhythm);

    kv::Score& score() { return *m_score; }
    kv::Track& currentTrack();
    kv::Beat* lastBeat() const { return m_lastBeat; }
    std::unique_ptr<kv::Score> build();

private:
    void addBeat(std::string_view token);

    std::unique_ptr<kv::Score> m_score;
    int m_track = -1;
    int m_bar = 0;
    int m_voice = 0;
    int m_staff = 0;
    kv::Beat* m_lastBeat = nullptr;
};

} // namespace testsupport
