#pragma once

#include <string>

namespace kv {

// A sound of the sound engine that plays one instrument of the catalogue.
class InstrumentBank
{
public:
    InstrumentBank(std::string id, std::string name, std::string instrumentId, int midiProgram);

    const std::string& id() const { return m_id; }
    const std::string& name() const { return m_name; }
    const std::string& instrumentId() const { return m_instrumentId; }
    int midiProgram() const { return m_midiProgram; }

private:
    std::string m_id;
    std::string m_name;
    std::string m_instrumentId;
    int m_midiProgram;
};

} // namespace kv
