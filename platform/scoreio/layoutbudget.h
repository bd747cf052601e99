#pragma once

#include <string>

namespace kv {

class MasterTrack;
class Score;
class Track;

// Laying a score out and drawing it costs time and memory in proportion to its beats and bars.
// Both readers charge what they build to one budget and refuse a score that passes it, so that
// any score that opens is shown within a few seconds: every beat of a voice (rests and grace
// beats too) weighs one, every note of a chord after its first one, every bar of a staff three,
// and a stringed track twice, for its tablature is laid out beside its notation. Every tempo mark
// after the score's start weighs one beat too.
class LayoutBudget
{
public:
    static constexpr long long MaxWeight = 140000;

    // source names the file in the message, e.g. "The MusicXML file".
    explicit LayoutBudget(std::string source) : m_source(std::move(source)) {}

    // The bars of every staff of a track just made. Throws CoreException past the budget.
    void chargeBars(const Track& track);
    // Beats about to be added to a voice of the track. Throws CoreException past the budget.
    void chargeBeats(const Track& track, long long beats);
    // Notes about to be added to beats of the track that already hold a note. Throws
    // CoreException past the budget.
    void chargeChordNotes(const Track& track, long long notes);
    // The tempo marks of the master track, hidden ones too (the tempo band walks them all), but
    // the score's starting tempo, which the page heading shows. Throws CoreException past the
    // budget.
    void chargeTempoMarks(const MasterTrack& master);
    // Texts are drawn too: names at the start of every system and in the header and footer of
    // every page are cut to MaxNameLength characters, every other text (free texts, lyrics,
    // chord names, sections, score properties) to MaxTextLength, and what is left is charged at
    // one beat for each TextPerBeat bytes. Returns how many texts were cut. Throws CoreException
    // past the budget.
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxTextLength = 1000;
    static constexpr int TextPerBeat = 20;
    // The chord names and diagrams of every track are charged with the texts: each name at
    // ChordWeight, each diagram at DiagramWeight (a grid of strings and frets), their names as
    // texts.
    static constexpr int ChordWeight = 1;
    static constexpr int DiagramWeight = 4;
    int cutAndChargeTexts(Score& score);
    // The line of the load warnings for texts cut, empty when none was.
    static std::string cutTextsWarning(int cut);
    long long weight() const { return m_weight; }

private:
    void charge(const Track& track, long long weight);
    [[noreturn]] void throwTooLarge() const;

    std::string m_source;
    long long m_weight = 0;
};

} // namespace kv
