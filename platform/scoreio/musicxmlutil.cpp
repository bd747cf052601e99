/*
 * Turns the text of pugixml nodes and attributes into numbers, cleaned strings, pitch steps,
 * dynamic levels and note sides. Integer reads pass through textInt and then roundedInt, so a
 * missing element, a non-number and an out-of-range value are settled in one place. The functions
 * share no mutable state and can be called in any order. Bad input is answered with the caller's
 * fallback or a fixed value such as -1 or 0.
 */
#include "scoreio/musicxmlutil.h"

#include "kv/beat.h"
#include "kv/note.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace kv::musicxml {

namespace {

// A null or empty name selects the node's own text. pugixml yields an empty string for an absent
// child, which the number readers then turn into their fallback.
const char* textOf(const pugi::xml_node& node, const char* name)
{
    return (name && *name) ? node.child(name).child_value() : node.child_value();
}

} // namespace

int childInt(const pugi::xml_node& node, const char* name, int fallback, int low, int high)
{
    return textInt(textOf(node, name), fallback, low, high);
}

int textInt(const char* text, int fallback, int low, int high)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod leaves end at text when it reads no number. Trailing characters are ignored, so "3x"
    // gives 3.
    return end == text ? fallback : roundedInt(value, fallback, low, high);
}

int attributeInt(const pugi::xml_attribute& attribute, int fallback, int low, int high)
{
    return textInt(attribute.value(), fallback, low, high);
}

int roundedInt(double value, int fallback, int low, int high)
{
    // strtod also accepts "nan" and "inf" and returns infinity on overflow; these take the
    // fallback and are not clamped. Halves round away from zero: 2.5 gives 3, -0.5 gives -1.
    if (!std::isfinite(value))
        return fallback;
    // Clamped before rounding: a double past the range of long has no rounded long.
    return int(std::lround(std::clamp(value, double(low), double(high))));
}

double childDouble(const pugi::xml_node& node, const char* name, double fallback)
{
    const char* text = textOf(node, name);
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Unlike the integer readers this has no range, so zero and negative numbers reach the caller.
    return (end == text || !std::isfinite(value)) ? fallback : value;
}

std::string childText(const pugi::xml_node& node, const char* name)
{
    return trimmed(textOf(node, name));
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of white space alone ends here, since substr would throw for a start of npos.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string withoutPrivateUse(const std::string& text)
{
    // In UTF-8 the area is the three-byte sequences EE 80 80 to EF A3 BF.
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if ((lead == 0xEE || lead == 0xEF) && i + 2 < text.size()) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            // Lead EE is private for any second byte, EF only up to A3: EF A4 80 (U+F900) is kept.
            if (lead == 0xEE || second <= 0xA3) {
                // Two here and one from the loop skip the three bytes.
                i += 2;
                continue;
            }
        }
        kept += text[i];
    }
    return kept;
}

std::string lowerCase(std::string text)
{
    // tolower is undefined for negative values, which bytes above 127 can be in a signed char.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int stepSemitone(const std::string& step)
{
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (step.size() != 1 || step[0] < 'A' || step[0] > 'G')
        return -1;
    return semitones[step[0] - 'A'];
}

int stepIndex(const std::string& step)
{
    static const int indices[] = {5, 6, 0, 1, 2, 3, 4}; // A..G
    if (step.size() != 1 || step[0] < 'A' || step[0] > 'G')
        return -1;
    return indices[step[0] - 'A'];
}

int dynamicValue(const std::string& name)
{
    static const char* names[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
    if (name == "pppp" || name == "ppppp" || name == "pppppp")
        return 5;
    if (name == "ffff" || name == "fffff" || name == "ffffff")
        return 12;
    for (int i = 0; i < 8; ++i) {
        // "mf" is at index 4, so it gives 9.
        if (name == names[i])
            return 5 + i;
    }
    struct Accented
    {
        const char* name;
        int level;
    };
    // The level after the accent: "fp" is loud then soft, "sffz" an accent at ff.
    static const Accented accented[] = {
        {"sf", 10},    {"sfz", 10}, {"fz", 10}, {"rf", 10},  {"rfz", 10}, {"sffz", 11},
        {"sfffz", 12}, {"fp", 7},   {"sfp", 7}, {"sfpp", 6}, {"sfzp", 7}, {"pf", 10},
    };
    for (const Accented& a : accented) {
        if (name == a.name)
            return a.level;
    }
    return 0;
}

WrittenDynamic writtenDynamic(const pugi::xml_node& marking)
{
    WrittenDynamic written;
    const std::string name = marking.name();
    written.value = dynamicValue(name);
    written.mark = Beat::dynamicMarkFromName(name);
    // The level stays 0 here, so the text carries the marking.
    if (name == "other-dynamics")
        written.text = trimmed(marking.child_value());
    return written;
}

int placementOf(const pugi::xml_node& element, int otherwise)
{
    const std::string side = element.attribute("placement").value();
    if (side == "above")
        return Note::Above;
    if (side == "below")
        return Note::Below;
    return otherwise;
}

} // namespace kv::musicxml
