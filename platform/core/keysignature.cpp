#include "kv/keysignature.h"

#include <algorithm>

namespace kv {

KeySignature::KeySignature(int accidentals, bool minor)
    : m_accidentals(std::clamp(accidentals, -7, 7)), m_minor(minor)
{
}

} // namespace kv
