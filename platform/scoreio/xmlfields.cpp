/*
 * Turns typed values into attribute text and back on pugixml nodes. Doubles and fractions are
 * formatted here, and a fraction goes out through the string overload; on the way in, it passes
 * through the string reader and parseFraction. Because skipped values leave no trace in the
 * document, a reader restores them only when given the same default the writer compared against.
 */
#include "scoreio/xmlfields.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kv::xmlfields {

void put(pugi::xml_node n, const char* name, int value, int fallback)
{
    if (value != fallback)
        n.append_attribute(name) = value;
}

void put(pugi::xml_node n, const char* name, double value, double fallback)
{
    if (value == fallback)
        return;
    char text[32];
    // Seventeen significant digits bring any finite double back exactly, and the longest such text
    // still fits the 32 bytes.
    std::snprintf(text, sizeof text, "%.17g", value);
    n.append_attribute(name) = text;
}

void put(pugi::xml_node n, const char* name, bool value, bool fallback)
{
    if (value != fallback)
        n.append_attribute(name) = value ? "1" : "0";
}

void put(pugi::xml_node n, const char* name, const std::string& value)
{
    if (!value.empty())
        n.append_attribute(name) = value.c_str();
}

void put(pugi::xml_node n, const char* name, const utils::rational& value)
{
    // Reading back a skipped zero needs a zero fallback.
    if (value != 0)
        put(n, name, std::to_string(value.numerator()) + "/" + std::to_string(value.denominator()));
}

int get(const pugi::xml_node& n, const char* name, int fallback)
{
    const std::string text = n.attribute(name).value();
    int value = fallback;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12x" stops at the x and yields the fallback, as does a
    // number too large for int.
    return (ec == std::errc() && ptr == text.data() + text.size() && !text.empty()) ? value
                                                                                    : fallback;
}

double get(const pugi::xml_node& n, const char* name, double fallback)
{
    const pugi::xml_attribute a = n.attribute(name);
    if (!a)
        return fallback;
    const double value = a.as_double(fallback);
    // "inf" and "nan" can parse as doubles, so they are replaced here before they reach any
    // arithmetic.
    return std::isfinite(value) ? value : fallback;
}

bool get(const pugi::xml_node& n, const char* name, bool fallback)
{
    const pugi::xml_attribute a = n.attribute(name);
    return a ? a.as_bool(fallback) : fallback;
}

std::string get(const pugi::xml_node& n, const char* name, const std::string& fallback)
{
    const pugi::xml_attribute a = n.attribute(name);
    return a ? std::string(a.value()) : fallback;
}

utils::rational get(const pugi::xml_node& n, const char* name, const utils::rational& fallback)
{
    int num = 0, den = 1;
    // The empty default has no slash, so a missing attribute fails to parse like a malformed one.
    if (!parseFraction(get(n, name, std::string()), num, den))
        return fallback;
    return utils::rational(num, den);
}

// Both sides of the first slash must be consumed fully: "3/8" gives 3 and 8, "1/2/3" is refused.
// The outputs may already be overwritten when false is returned, as with "3/0".
bool parseFraction(const std::string& text, int& numerator, int& denominator)
{
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto a = std::from_chars(begin, begin + slash, numerator);
    const auto b = std::from_chars(begin + slash + 1, end, denominator);
    return a.ec == std::errc() && a.ptr == begin + slash && b.ec == std::errc() && b.ptr == end &&
           denominator > 0;
}

} // namespace kv::xmlfields
