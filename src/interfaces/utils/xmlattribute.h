#pragma once

#include <string>

namespace pugi {
struct xml_attribute_struct;
}

namespace utils {

// One attribute of an element, or the null attribute when a lookup found nothing. Valid as long
// as its XMLDocument lives and keeps its content.
class XMLAttribute
{
public:
    XMLAttribute() = default;
    explicit XMLAttribute(pugi::xml_attribute_struct* attribute) : m_attribute(attribute) {}

    bool isNull() const { return m_attribute == nullptr; }
    explicit operator bool() const { return !isNull(); }

    // UTF-8; empty for the null attribute.
    std::string name() const;
    std::string value() const;

private:
    pugi::xml_attribute_struct* m_attribute = nullptr;
};

} // namespace utils
