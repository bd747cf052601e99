#pragma once

#include "utils/variant.h"

#include <cstdint>
#include <map>
#include <optional>

namespace kv {

// Typed values under 32-bit ids, carried by master bars, bars and beats. Values of the known
// ids (kv/attributeids.h) are checked when set: a value that later code would divide by, that
// has the wrong kind, or a size or count past its maximum, is refused and the old value stays.
class AttributeContainer
{
public:
    virtual ~AttributeContainer();

    utils::Variant attribute(std::uint32_t id,
                             const utils::Variant& defaultValue = utils::Variant()) const;
    bool hasAttribute(std::uint32_t id) const;
    // Returns false when the value is refused. Subclasses announce accepted changes.
    virtual bool setAttribute(std::uint32_t id, const utils::Variant& value);
    // Returns false when the id was not set.
    virtual bool unsetAttribute(std::uint32_t id);
    const std::map<std::uint32_t, utils::Variant>& attributes() const { return m_attributes; }

    // Whether value is acceptable for id; unknown ids take any non-null value.
    static bool isAcceptable(std::uint32_t id, const utils::Variant& value);
    // The largest value id takes, for the ids of a size or count (kv/attributeids.h); none for
    // the others.
    static std::optional<double> maximum(std::uint32_t id);

protected:
    // Called after a successful set or unset.
    virtual void attributeChanged(std::uint32_t id);

private:
    std::map<std::uint32_t, utils::Variant> m_attributes;
};

} // namespace kv
