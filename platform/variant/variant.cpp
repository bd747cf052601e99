/*
 * Reads a stored value as whichever type the caller asks for, falling back to the caller's default
 * when there is nothing usable. Numeric conversions meet in getDouble(), from which getInt() and
 * getUInt() clamp to their range; getBool() and getString() treat text themselves.
 */
#include "utils/variant.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

namespace utils {

namespace {

// Parses the whole string as a number; false when anything is left over.
bool parseNumber(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars ignores the locale and skips no leading spaces; "12 " stops before the space, so
    // ptr differs from last and the parse fails.
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

template <typename T>
T clampedFromDouble(double v, T fallback)
{
    // NaN needs its own test, as it would pass both range checks below and reach the cast.
    if (std::isnan(v))
        return fallback;
    // Clamping comes before the cast because converting an out-of-range double is undefined. For
    // int, 3e9 becomes 2147483647; for unsigned, -5 becomes 0; 2.9 is cut to 2.
    if (v <= double(std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    if (v >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

} // namespace

bool Variant::isNumeric() const
{
    // Bools and numeric strings do not count, although getDouble() converts them.
    Type t = type();
    return t == Type::Int || t == Type::UInt || t == Type::Double;
}

const char* Variant::typeName(Type t)
{
    switch (t) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return "bool";
    case Type::Int:
        return "int";
    case Type::UInt:
        return "unsigned";
    case Type::Double:
        return "double";
    case Type::String:
        return "string";
    }
    return "unknown";
}

double Variant::getDouble(double defaultValue) const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_value) ? 1.0 : 0.0;
    case Type::Int:
        return std::get<int>(m_value);
    case Type::UInt:
        return std::get<unsigned>(m_value);
    case Type::Double:
        return std::get<double>(m_value);
    case Type::String: {
        double d = 0;
        return parseNumber(std::get<std::string>(m_value), d) ? d : defaultValue;
    }
    case Type::Null:
        break;
    }
    return defaultValue;
}

// Values of another type go through getDouble, which already parses strings and falls back to
// the default for null and unparsable values; the result is clamped to the target's range.
int Variant::getInt(int defaultValue) const
{
    if (type() == Type::Int)
        return std::get<int>(m_value);
    // The default survives the trip through double unchanged, since a double holds every 32-bit
    // integer exactly.
    return clampedFromDouble<int>(getDouble(defaultValue), defaultValue);
}

unsigned Variant::getUInt(unsigned defaultValue) const
{
    if (type() == Type::UInt)
        return std::get<unsigned>(m_value);
    return clampedFromDouble<unsigned>(getDouble(defaultValue), defaultValue);
}

bool Variant::getBool(bool defaultValue) const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_value);
    case Type::Null:
        return defaultValue;
    case Type::String: {
        const std::string& s = std::get<std::string>(m_value);
        // Only these exact lowercase words are recognised; other text must parse as a number, so
        // "0.0" is false, "2" is true and "yes" gives the default.
        if (s == "true")
            return true;
        if (s == "false")
            return false;
        double d = 0;
        return parseNumber(s, d) ? d != 0.0 : defaultValue;
    }
    default:
        // Just the numeric types arrive here, so getDouble() never uses its own default.
        return getDouble() != 0.0;
    }
}

std::string Variant::getString(const std::string& defaultValue) const
{
    switch (type()) {
    case Type::Null:
        return defaultValue;
    case Type::Bool:
        return std::get<bool>(m_value) ? "true" : "false";
    case Type::Int:
        return std::to_string(std::get<int>(m_value));
    case Type::UInt:
        return std::to_string(std::get<unsigned>(m_value));
    case Type::Double: {
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double: 0.1 gives "0.1" and 2.0 gives "2". It adds no terminating zero, so the string is
        // built from the range up to ptr.
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, std::get<double>(m_value));
        return ec == std::errc() ? std::string(buf, ptr) : defaultValue;
    }
    case Type::String:
        return std::get<std::string>(m_value);
    }
    return defaultValue;
}

} // namespace utils
