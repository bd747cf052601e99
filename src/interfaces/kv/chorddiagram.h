#pragma once

#include "kv/chordfingering.h"
#include "utils/variant.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv::chord {

// A chord grid: per string (0 = leftmost) the fret relative to the base fret (0 open, 1 first
// row) or InvalidFret for a string not played.
class Diagram
{
public:
    static constexpr int InvalidFret = -1;
    static constexpr int MaxStrings = 12;

    // Every string starts not played. The string count is clamped to 1..MaxStrings.
    explicit Diagram(int stringCount = 6, int baseFret = 0, int spanLimit = 4);

    int stringCount() const { return int(m_frets.size()); }
    // Fret where the grid starts; 0 = at the nut.
    int baseFret() const { return m_baseFret; }
    bool setBaseFret(int fret);
    // Number of fret rows shown.
    int spanLimit() const { return m_spanLimit; }
    bool setSpanLimit(int rows);

    // relative 1: as stored (0 open, n = row n); relative 0: the fret on the neck.
    int fret(int string, int relative = 1) const;
    // Refuses a row outside 0..spanLimit (other than InvalidFret) or a bad string.
    bool setFret(int string, int row);
    // No string played.
    bool isEmpty() const;
    // A barre from this string across the higher-numbered strings fits on this row: none of
    // those strings is played on a lower row.
    bool isBarAuthorized(int string, int row) const;

    const std::optional<Fingering>& fingering() const { return m_fingering; }
    void setFingering(const Fingering& f) { m_fingering = f; }

    // Named options such as "ShowFingering" (bool); a null Variant when absent.
    utils::Variant property(const std::string& name) const;
    void setProperty(const std::string& name, const utils::Variant& value);

private:
    std::vector<int> m_frets;
    int m_baseFret;
    int m_spanLimit;
    std::optional<Fingering> m_fingering;
    std::map<std::string, utils::Variant> m_properties;
};

} // namespace kv::chord
