#include "kv/diagramcollection.h"

#include <algorithm>

namespace kv::chord {

const Diagram* DiagramCollection::find(const std::string& name) const
{
    for (const DiagramEntry& e : m_items) {
        if (e.name == name)
            return &e.diagram;
    }
    return nullptr;
}

bool DiagramCollection::set(const std::string& name, const Diagram& diagram)
{
    if (name.empty())
        return false;
    for (DiagramEntry& e : m_items) {
        if (e.name == name) {
            e.diagram = diagram;
            return true;
        }
    }
    m_items.push_back({name, diagram});
    return true;
}

bool DiagramCollection::remove(const std::string& name)
{
    return std::erase_if(m_items, [&](const DiagramEntry& e) { return e.name == name; }) > 0;
}

const ChordEntry* ChordCollection::find(const std::string& name) const
{
    for (const ChordEntry& e : m_items) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

bool ChordCollection::add(const std::string& name)
{
    if (name.empty() || find(name))
        return false;
    m_items.push_back({name});
    return true;
}

bool ChordCollection::remove(const std::string& name)
{
    return std::erase_if(m_items, [&](const ChordEntry& e) { return e.name == name; }) > 0;
}

} // namespace kv::chord
