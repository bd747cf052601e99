/*
 * Builds an instrument marked as stringed and pitched, with a default tuning and a fret count.
 */
#include "kv/stringedinstrument.h"

namespace kv {

// A fret count of 0 or less is replaced by 24.
StringedInstrument::StringedInstrument(std::string id, std::string name, std::string category,
                                       GuitarTuning defaultTuning, int fretCount)
    : Instrument(std::move(id), std::move(name), std::move(category), Stringed | Pitched),
      m_tuning(std::move(defaultTuning)), m_fretCount(fretCount > 0 ? fretCount : 24)
{
}

std::unique_ptr<Instrument> StringedInstrument::clone() const
{
    return std::unique_ptr<Instrument>(new StringedInstrument(*this));
}

} // namespace kv
