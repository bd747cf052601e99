#pragma once

#include "kv/chorddiagram.h"

#include <string>
#include <vector>

namespace kv::chord {

struct DiagramEntry
{
    std::string name;
    Diagram diagram;
};

// The chord diagrams of a stringed track, by name, in insertion order.
class DiagramCollection
{
public:
    int count() const { return int(m_items.size()); }
    const std::vector<DiagramEntry>& items() const { return m_items; }
    // The diagram of that name, or null.
    const Diagram* find(const std::string& name) const;
    // Adds or replaces by name. False for an empty name.
    bool set(const std::string& name, const Diagram& diagram);
    bool remove(const std::string& name);

private:
    std::vector<DiagramEntry> m_items;
};

struct ChordEntry
{
    std::string name;
};

// The chord names of a pitched track.
class ChordCollection
{
public:
    int count() const { return int(m_items.size()); }
    const std::vector<ChordEntry>& items() const { return m_items; }
    const ChordEntry* find(const std::string& name) const;
    // False for an empty or existing name.
    bool add(const std::string& name);
    bool remove(const std::string& name);

private:
    std::vector<ChordEntry> m_items;
};

} // namespace kv::chord
