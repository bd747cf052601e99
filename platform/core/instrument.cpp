#include "kv/instrument.h"

namespace kv {

Instrument::Instrument(std::string id, std::string name, std::string category, int type)
    : m_id(std::move(id)), m_name(std::move(name)), m_category(std::move(category)), m_type(type)
{
}

Instrument::~Instrument() = default;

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

} // namespace kv
