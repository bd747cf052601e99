#pragma once

#include "kv/instrument.h"

#include <vector>

namespace kv {

// Unpitched percussion: each element sounds one General-MIDI percussion key and is written on
// one staff line (half staff spaces from the top line).
class DrumKit : public Instrument
{
public:
    struct Element
    {
        std::string id;
        std::string name;
        int line = 0;
        int midiKey = 0;
        // Music-font glyph ids of the head by note value (whole, half, quarter and shorter).
        int wholeFontId = 31;
        int halfFontId = 32;
        int quarterFontId = 33;
    };

    DrumKit(std::string id, std::string name, std::vector<Element> elements);
    std::unique_ptr<Instrument> clone() const override;

    int elementCount() const { return int(m_elements.size()); }
    const Element* element(int i) const;
    const Element* findElementForLine(int line) const;
    const Element* findElementForKey(int midiKey) const;
    // Nearest used line above (previous) or below (next); the line itself when none.
    int previousLine(int line) const;
    int nextLine(int line) const;

protected:
    DrumKit(const DrumKit&) = default;

private:
    std::vector<Element> m_elements;
};

} // namespace kv
