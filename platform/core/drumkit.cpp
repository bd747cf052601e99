/*
 * An instrument made of elements, each tied to a staff line and a MIDI key. Lookups scan the list
 * and return pointers into it, or null.
 */
#include "kv/drumkit.h"

#include <climits>

namespace kv {

DrumKit::DrumKit(std::string id, std::string name, std::vector<Element> elements)
    : Instrument(std::move(id), std::move(name), "drums", DrumKitType),
      m_elements(std::move(elements))
{
    setDefaultClef(5);
}

// Overridden so that a copy made through an Instrument pointer keeps the elements.
std::unique_ptr<Instrument> DrumKit::clone() const
{
    return std::unique_ptr<Instrument>(new DrumKit(*this));
}

const DrumKit::Element* DrumKit::element(int i) const
{
    return i >= 0 && i < elementCount() ? &m_elements[i] : nullptr;
}

// Elements may share a line; the first in the list wins.
const DrumKit::Element* DrumKit::findElementForLine(int line) const
{
    for (const Element& e : m_elements) {
        if (e.line == line)
            return &e;
    }
    return nullptr;
}

const DrumKit::Element* DrumKit::findElementForKey(int midiKey) const
{
    for (const Element& e : m_elements) {
        if (e.midiKey == midiKey)
            return &e;
    }
    return nullptr;
}

// Finds the closest lower line in use, or returns the given line if there is none. In the standard
// kit, 3 gives 2, while nextLine() gives 5.
int DrumKit::previousLine(int line) const
{
    int best = INT_MIN;
    for (const Element& e : m_elements) {
        if (e.line < line && e.line > best)
            best = e.line;
    }
    return best == INT_MIN ? line : best;
}

int DrumKit::nextLine(int line) const
{
    int best = INT_MAX;
    for (const Element& e : m_elements) {
        if (e.line > line && e.line < best)
            best = e.line;
    }
    return best == INT_MAX ? line : best;
}

} // namespace kv
