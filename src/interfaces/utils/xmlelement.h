#pragma once

#include "utils/xmlattribute.h"

#include <string>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace utils {

// One element of an XMLDocument, or the null element when a lookup found nothing; every
// operation of the null element answers empty or null. Valid as long as its document lives and
// keeps its content.
class XMLElement
{
public:
    XMLElement() = default;
    explicit XMLElement(pugi::xml_node_struct* node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const XMLElement& other) const { return m_node == other.m_node; }

    // All texts are UTF-8.
    std::string name() const;
    // The element's own character data, plain text and CDATA sections joined in document order
    // (not the text of its child elements).
    std::string text() const;
    // The element's CDATA sections only, joined in document order.
    std::string CDATA() const;

    // Child elements in document order.
    std::vector<XMLElement> children() const;
    std::vector<XMLElement> children(const std::string& name) const;
    XMLElement firstChild(const std::string& name) const;
    // The first element of that name below this one (not this one), depth first in document
    // order.
    XMLElement findElementFirst(const std::string& name) const;
    XMLElement parent() const;

    XMLAttribute attribute(const std::string& name) const;
    bool hasAttribute(const std::string& name) const { return !attribute(name).isNull(); }
    std::vector<XMLAttribute> attributes() const;

private:
    pugi::xml_node_struct* m_node = nullptr;
};

} // namespace utils
