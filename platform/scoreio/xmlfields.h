#pragma once

#include "events/rational.h"

#include <pugixml.hpp>

#include <string>

// Attribute helpers of the native score format: writers skip values equal to the default,
// readers fall back to the default for a missing or malformed attribute.
namespace kv::xmlfields {

void put(pugi::xml_node n, const char* name, int value, int fallback);
void put(pugi::xml_node n, const char* name, double value, double fallback);
void put(pugi::xml_node n, const char* name, bool value, bool fallback);
void put(pugi::xml_node n, const char* name, const std::string& value);
// Written as "n/d"; zero is skipped.
void put(pugi::xml_node n, const char* name, const utils::rational& value);

int get(const pugi::xml_node& n, const char* name, int fallback);
double get(const pugi::xml_node& n, const char* name, double fallback);
bool get(const pugi::xml_node& n, const char* name, bool fallback);
std::string get(const pugi::xml_node& n, const char* name, const std::string& fallback);
utils::rational get(const pugi::xml_node& n, const char* name, const utils::rational& fallback);

// "n/d" with a positive denominator.
bool parseFraction(const std::string& text, int& numerator, int& denominator);

} // namespace kv::xmlfields
