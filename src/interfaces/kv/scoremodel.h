#pragma once

#include "kv/pagesetup.h"
#include "kv/scoreproperty.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class MasterTrack;
class Score;
class Track;

// The data of a score: texts, page setup, options, the master track and the tracks. Owned by its
// Score, through which every change is announced. Every track has one bar per master bar and
// staff; the structure operations keep them in step.
class ScoreModel
{
public:
    // Kinds of header and footer texts.
    enum HeaderFooterKind : int
    {
        FirstPageHeader,
        FirstPageFooter,
        Header,
        Footer
    };
    static constexpr int MaxTracks = 128;
    static constexpr int MaxBars = 32767;

    explicit ScoreModel(Score* score);
    ~ScoreModel();
    ScoreModel(const ScoreModel&) = delete;
    ScoreModel& operator=(const ScoreModel&) = delete;

    Score* score() const { return m_score; }
    MasterTrack* masterTrack() const { return m_masterTrack.get(); }
    int trackCount() const { return int(m_tracks.size()); }
    Track* track(int index) const;
    int barCount() const;

    // Texts (UTF-8). Unknown ids read empty and refuse writes.
    std::string property(int id) const;
    bool setProperty(int id, const std::string& value);
    // All eleven at once, in property order; missing entries become empty.
    void setProperties(const QList<QString>& values);
    QList<QString> properties() const;
    std::string headerAndFooter(int kind) const;
    bool setHeaderAndFooter(int kind, const std::string& text);

    const PageSetup& pageSetup() const { return m_pageSetup; }
    // Refuses non-positive or non-finite paper sizes and margins that leave no room.
    bool setPageSetup(const PageSetup& setup);

    bool concertTone() const { return m_concertTone; }
    void setConcertTone(bool on);
    bool ignoreCapo() const { return m_ignoreCapo; }
    void setIgnoreCapo(bool on);
    // Whether stringed tracks are written without their capo and tuning offset (see
    // GuitarTuning::pitchOffset and Note::displayedName).
    bool useTuningOffset() const { return m_useTuningOffset; }
    // Written by the renderer's layout; announces nothing and writes only a different value.
    // Returns whether the value changed.
    bool setUseTuningOffset(bool on)
    {
        if (m_useTuningOffset == on)
            return false;
        m_useTuningOffset = on;
        return true;
    }

    // Bar counts per system of the full-score view; empty = automatic.
    const QList<int>& fullScoreSystemsLayout() const { return m_fullScoreSystemsLayout; }
    // Refuses counts outside 1..MaxBars and lists of more than MaxBars counts: no system holds
    // more bars than a score.
    bool setFullScoreSystemsLayout(const QList<int>& counts);
    int fullScoreDefaultBarCountBySystem() const { return m_defaultBarCountBySystem; }
    // Refuses counts outside 1..MaxBars.
    bool setFullScoreDefaultBarCountBySystem(int count);
    // Whether a list of bar counts per system is one the setters accept.
    static bool isValidSystemsLayout(const QList<int>& counts);

    // Adds a track with an instrument of the catalogue ("e-gtr6" ...); null when the id is
    // unknown or the score is full. index -1 appends.
    Track* addTrack(const std::string& instrumentId, const std::string& name = {}, int index = -1);
    bool removeTrack(int index);
    bool swapTracks(int a, int b);
    // Inserts count bars before index (index == bar count appends) in the master track and
    // every track; new bars take metre and key from their left neighbour.
    bool insertBars(int index, int count);
    bool createBar(int index) { return insertBars(index, 1); }
    bool removeBars(int first, int count);
    // Empties the score: no tracks, no bars, default texts and options.
    void clear();

    // Called after a track's index changed.
    void renumberTracks();

private:
    Score* m_score;
    std::unique_ptr<MasterTrack> m_masterTrack;
    std::vector<std::unique_ptr<Track>> m_tracks;
    std::array<std::string, 11> m_properties;
    std::array<std::string, 4> m_headerFooter;
    PageSetup m_pageSetup;
    bool m_concertTone = false;
    bool m_ignoreCapo = false;
    bool m_useTuningOffset = false;
    QList<int> m_fullScoreSystemsLayout;
    int m_defaultBarCountBySystem = 4;
};

} // namespace kv
