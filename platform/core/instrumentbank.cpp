/*
 * Ties a bank to its instrument by id, not by pointer, and carries a MIDI program.
 */
#include "kv/instrumentbank.h"

namespace kv {

InstrumentBank::InstrumentBank(std::string id, std::string name, std::string instrumentId,
                               int midiProgram)
    : m_id(std::move(id)), m_name(std::move(name)), m_instrumentId(std::move(instrumentId)),
      m_midiProgram(midiProgram)
{
}

} // namespace kv
