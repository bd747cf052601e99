/*
 * Stores one row per string, counted from a base fret, and a table of named properties. The
 * constructor clamps its arguments into range, while the setters refuse bad ones and leave the
 * diagram as it was.
 */
#include "kv/chorddiagram.h"

#include <algorithm>

namespace kv::chord {

Diagram::Diagram(int stringCount, int baseFret, int spanLimit)
    : m_frets(std::size_t(std::clamp(stringCount, 1, MaxStrings)), InvalidFret),
      m_baseFret(std::clamp(baseFret, 0, 99)), m_spanLimit(std::clamp(spanLimit, 1, 12))
{
}

bool Diagram::setBaseFret(int fret)
{
    if (fret < 0 || fret > 99)
        return false;
    m_baseFret = fret;
    return true;
}

bool Diagram::setSpanLimit(int rows)
{
    if (rows < 1 || rows > 12)
        return false;
    m_spanLimit = rows;
    // Rows that no longer fit become InvalidFret, so no stored row exceeds the limit. Raising the
    // limit later does not bring them back.
    for (int& f : m_frets)
        f = f > rows ? InvalidFret : f;
    return true;
}

int Diagram::fret(int string, int relative) const
{
    if (string < 0 || string >= stringCount())
        return InvalidFret;
    const int f = m_frets[std::size_t(string)];
    // Zero and InvalidFret are not shifted by the base fret. With base fret 4, row 2 reads as 6
    // when relative is zero.
    if (relative || f <= 0)
        return f;
    return m_baseFret + f;
}

bool Diagram::setFret(int string, int row)
{
    if (string < 0 || string >= stringCount() || row < InvalidFret || row > m_spanLimit)
        return false;
    m_frets[std::size_t(string)] = row;
    return true;
}

bool Diagram::isEmpty() const
{
    return std::all_of(m_frets.begin(), m_frets.end(), [](int f) { return f == InvalidFret; });
}

bool Diagram::isBarAuthorized(int string, int row) const
{
    if (string < 0 || string >= stringCount() || row < 1)
        return false;
    // The bar runs from this string to the last. An InvalidFret string does not block it, but an
    // open one does, since 0 is below any bar row.
    for (int s = string; s < stringCount(); ++s) {
        const int f = m_frets[std::size_t(s)];
        if (f != InvalidFret && f < row)
            return false;
    }
    return true;
}

utils::Variant Diagram::property(const std::string& name) const
{
    auto it = m_properties.find(name);
    return it == m_properties.end() ? utils::Variant() : it->second;
}

void Diagram::setProperty(const std::string& name, const utils::Variant& value)
{
    // A null value erases the entry, so a property set to null reads the same as one never set.
    if (value.isNull())
        m_properties.erase(name);
    else
        m_properties[name] = value;
}

} // namespace kv::chord
