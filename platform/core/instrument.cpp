/*
 * Describes an instrument by id, name, category and type, with its notation settings and MIDI
 * program. The range-checked setters ignore a bad value silently, so the earlier one stays.
 */
#include "kv/instrument.h"

#include <map>

namespace kv {

Instrument::Instrument(std::string id, std::string name, std::string category, int type)
    : m_id(std::move(id)), m_name(std::move(name)), m_category(std::move(category)), m_type(type)
{
}

Instrument::~Instrument() = default;

// A subclass with data of its own must override this, or its copy is cut down to a plain
// Instrument.
std::unique_ptr<Instrument> Instrument::clone() const
{
    return std::unique_ptr<Instrument>(new Instrument(*this));
}

void Instrument::setLineCount(int lines)
{
    if (lines >= 1 && lines <= 5)
        m_lineCount = lines;
}

void Instrument::setMidiProgram(int program)
{
    if (program >= 0 && program <= 127)
        m_midiProgram = program;
}

std::string Instrument::smallIcon() const
{
    static const std::map<std::string, std::string> byCategory{
        {"bass", "bass"},
        {"banjo", "acoustic_guitar"},
        {"ukulele", "acoustic_guitar"},
        {"mandolin", "acoustic_guitar"},
        {"piano", "piano"},
        {"organ", "synth"},
        {"strings", "strings"},
        {"brass", "brass"},
        {"reed", "winds"},
        {"pipe", "winds"},
        {"voice", "voice"},
        {"drums", "drums"},
        {"percussion", "percussion"},
    };
    std::string name = "default";
    // Guitars are told apart by id prefix: "e-gtr7" gives instrument_electric_guitar.png, "n-gtr6"
    // the acoustic one. Categories not in the table get the default icon.
    if (m_category == "guitar")
        name = m_id.rfind("e-gtr", 0) == 0 ? "electric_guitar" : "acoustic_guitar";
    else if (auto it = byCategory.find(m_category); it != byCategory.end())
        name = it->second;
    return "instrument_" + name + ".png";
}

} // namespace kv
