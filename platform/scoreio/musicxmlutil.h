#pragma once

#include <pugixml.hpp>

#include <string>

namespace kv::musicxml {

// Integer content of a child element (or of the node itself when name is empty), clamped to
// low..high; fallback when it is missing or not a number.
int childInt(const pugi::xml_node& node, const char* name, int fallback, int low, int high);
// Chromatic alterations of a pitch: three semitones either way, a triple sharp or flat (a
// microtone sounds the nearest semitone, half a semitone away from the written step).
constexpr int MaxAlter = 3;
// Staff numbers of a part.
constexpr int MaxStaffNumber = 16;
// The same for a text ("3", " 2.0") and for an attribute.
int textInt(const char* text, int fallback, int low, int high);
int attributeInt(const pugi::xml_attribute& attribute, int fallback, int low, int high);
// A number rounded to the nearest integer within low..high; fallback when it is not finite.
int roundedInt(double value, int fallback, int low, int high);
double childDouble(const pugi::xml_node& node, const char* name, double fallback);
std::string childText(const pugi::xml_node& node, const char* name);
// Leading and trailing white space removed.
std::string trimmed(const std::string& text);
// The text without characters of Unicode's private use area (U+E000 to U+F8FF). Files write
// music-font symbols there, which no text font draws: they would show as empty boxes.
std::string withoutPrivateUse(const std::string& text);
std::string lowerCase(std::string text);
// Semitone of a step letter ("C" 0 ... "B" 11), -1 for anything else.
int stepSemitone(const std::string& step);
// Diatonic index of a step letter ("C" 0 ... "B" 6), -1 for anything else.
int stepIndex(const std::string& step);

// Beat dynamic of a marking ("ppp" 5 ... "fff" 12), 0 for anything else. An accented marking
// ("sf", "sfz", "fp", "sfp", "sfffz" ...) gives the level it leaves the music at.
int dynamicValue(const std::string& name);

// A dynamics marking (the child of a <dynamics> element): its level, how an accented one is
// written ("sfz", "fp" ...), and the text of an <other-dynamics>, written as it stands.
struct WrittenDynamic
{
    int value = 0;
    int mark = 0;
    std::string text;
};
WrittenDynamic writtenDynamic(const pugi::xml_node& marking);

// The side an element is written on (Note::Above or Note::Below) from its placement attribute;
// otherwise when it has none.
int placementOf(const pugi::xml_node& element, int otherwise);

} // namespace kv::musicxml
