#pragma once

#include "kv/instrument.h"
#include "kv/instrumentbank.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// Instruments as the user picks them: a family ("Guitars"), a type ("Electric guitar") and the
// instrument ("Electric guitar, 7 strings"), each with a display colour 0xRRGGBB.
struct UserFriendlyInstrument
{
    std::string id;
    std::string name;
    std::uint32_t color = 0;
};

struct UserFriendlyType
{
    std::string name;
    std::uint32_t color = 0;
    std::vector<UserFriendlyInstrument> instruments;
};

struct UserFriendlyFamily
{
    std::string name;
    std::uint32_t color = 0;
    std::vector<UserFriendlyType> types;
};

// The built-in instruments and their default sound banks.
class InstrumentCatalogue
{
public:
    InstrumentCatalogue();
    ~InstrumentCatalogue();

    // The instrument with this id ("e-gtr6", "bnj5", "drums" ...), or null.
    const Instrument* instrument(const std::string& id) const;
    const std::vector<std::unique_ptr<Instrument>>& instruments() const { return m_instruments; }
    const std::vector<UserFriendlyFamily>& families() const { return m_families; }
    const std::vector<InstrumentBank>& banks() const { return m_banks; }
    // The default bank of an instrument, or null.
    const InstrumentBank* defaultBank(const std::string& instrumentId) const;
    const InstrumentBank* bank(const std::string& bankId) const;

private:
    void add(std::unique_ptr<Instrument> instrument, const std::string& family,
             const std::string& type);

    std::vector<std::unique_ptr<Instrument>> m_instruments;
    std::vector<UserFriendlyFamily> m_families;
    std::vector<InstrumentBank> m_banks;
};

} // namespace kv
