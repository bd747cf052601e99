/*
 * Two collections keyed by name, each a vector in insertion order with a hash index from name to
 * position. Both must change together, which the add, set and remove methods see to. Pointers
 * returned by find() point into the vector, so a later insertion or removal can invalidate them.
 */
#include "kv/diagramcollection.h"

namespace kv::chord {

namespace {

// Removes the entry of that name from the list and the index, and moves the positions after it.
template <typename Entry>
bool removeIndexed(std::vector<Entry>& items, std::unordered_map<std::string, std::size_t>& index,
                   const std::string& name)
{
    const auto found = index.find(name);
    if (found == index.end())
        return false;
    // Read before the erase, which invalidates the iterator.
    const std::size_t at = found->second;
    index.erase(found);
    items.erase(items.begin() + std::ptrdiff_t(at));
    // Removing B from A, B, C moves C from position 2 to 1, and its index entry must follow.
    for (std::size_t i = at; i < items.size(); ++i)
        index[items[i].name] = i;
    return true;
}

} // namespace

const Diagram* DiagramCollection::find(const std::string& name) const
{
    const auto found = m_index.find(name);
    return found == m_index.end() ? nullptr : &m_items[found->second].diagram;
}

bool DiagramCollection::set(const std::string& name, const Diagram& diagram)
{
    if (name.empty())
        return false;
    // The current size is the position push_back() will fill. A known name keeps its position and
    // only gets the new diagram.
    const auto [found, added] = m_index.try_emplace(name, m_items.size());
    if (added)
        m_items.push_back({name, diagram});
    else
        m_items[found->second].diagram = diagram;
    return true;
}

bool DiagramCollection::remove(const std::string& name)
{
    return removeIndexed(m_items, m_index, name);
}

const ChordEntry* ChordCollection::find(const std::string& name) const
{
    const auto found = m_index.find(name);
    return found == m_index.end() ? nullptr : &m_items[found->second];
}

bool ChordCollection::add(const std::string& name)
{
    // An existing name is refused here, not overwritten. Testing for an empty name first keeps it
    // out of the index.
    if (name.empty() || !m_index.try_emplace(name, m_items.size()).second)
        return false;
    m_items.push_back({name});
    return true;
}

bool ChordCollection::remove(const std::string& name)
{
    return removeIndexed(m_items, m_index, name);
}

} // namespace kv::chord
