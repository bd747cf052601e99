#pragma once

#include "kv/chorddiagram.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace kv::chord {

struct DiagramEntry
{
    std::string name;
    Diagram diagram;
};

// The chord diagrams of a stringed track, by name, in insertion order. Finding, adding and
// replacing take constant time (an index by name beside the list); removing takes time in the
// count.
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
    // The position in m_items of each name.
    std::unordered_map<std::string, std::size_t> m_index;
};

struct ChordEntry
{
    std::string name;
};

// The chord names of a pitched track, in insertion order; indexed by name as the diagrams are.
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
    std::unordered_map<std::string, std::size_t> m_index;
};

} // namespace kv::chord
