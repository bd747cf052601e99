#pragma once

#include <QByteArray>

namespace kv {

class Score;

// The score as the XML text of the container entry "/score.kvif": one element per model object,
// one attribute per field that differs from its default, so files diff well. The root element
// "kvif" carries the format version; readers refuse versions newer than their own.
class ScoreSerializer
{
public:
    static constexpr int Version = 1;
    static constexpr int MaxBars = 20000;
    static constexpr int MaxTracks = 64;
    // Elements of the text: far more than a score within the layout budget holds (some fourteen
    // for each beat it may weigh), and a tree of them within a few hundred megabytes.
    static constexpr long long MaxElements = 2000000;
    // The paper sides a page can be drawn and printed at, in millimetres: the reader brings a
    // side outside into this range and says so in the load warnings.
    static constexpr float MinPaperMm = 50.0f;
    static constexpr float MaxPaperMm = 2000.0f;
    // The tempos, in beats a minute, that are printed and played as they are: the reader brings
    // a stored tempo outside into this range and says so in the load warnings.
    static constexpr double MinTempo = 1.0;
    static constexpr double MaxTempo = 999.0;

    static QByteArray write(const Score& score);
    // Fills an empty score. Throws CoreException on text that is not a score of a known version.
    static void read(const QByteArray& xml, Score& score);
};

} // namespace kv
