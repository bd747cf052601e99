#pragma once

#include "kv/guitartuning.h"
#include "kv/instrument.h"

namespace kv {

// Fretted or plucked instrument with a default tuning.
class StringedInstrument : public Instrument
{
public:
    StringedInstrument(std::string id, std::string name, std::string category,
                       GuitarTuning defaultTuning, int fretCount = 24);
    std::unique_ptr<Instrument> clone() const override;

    int stringCount() const { return m_tuning.stringCount(); }
    const GuitarTuning& defaultTuning() const { return m_tuning; }
    int fretCount() const { return m_fretCount; }
    // Five-string banjo: the highest-numbered string is a short drone string.
    bool hasShortDroneString() const { return m_shortDrone; }
    void setShortDroneString(bool drone) { m_shortDrone = drone; }

protected:
    StringedInstrument(const StringedInstrument&) = default;

private:
    GuitarTuning m_tuning;
    int m_fretCount;
    bool m_shortDrone = false;
};

} // namespace kv
