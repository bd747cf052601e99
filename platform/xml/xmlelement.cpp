/*
 * Gives read access to the elements of a pugixml tree. An XMLElement holds just a node pointer,
 * which node() wraps for each call, so it is valid only as long as its document keeps the tree.
 * pugixml accepts null nodes, so calls on a null element give empty strings, empty lists or null
 * results.
 */
#include "utils/xmlelement.h"

#include <pugixml.hpp>

namespace utils {

namespace {

pugi::xml_node node(pugi::xml_node_struct* n)
{
    return pugi::xml_node(n);
}

// Joins the direct children only, in document order. An element with text x, a child element
// containing y and a CDATA section z gives xz with plain text and z without.
std::string joinedData(pugi::xml_node element, bool withPlainText)
{
    std::string out;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_cdata ||
            (withPlainText && child.type() == pugi::node_pcdata))
            out += child.value();
    }
    return out;
}

} // namespace

std::string XMLElement::name() const
{
    return node(m_node).name();
}

std::string XMLElement::text() const
{
    return joinedData(node(m_node), true);
}

std::string XMLElement::CDATA() const
{
    return joinedData(node(m_node), false);
}

std::vector<XMLElement> XMLElement::children() const
{
    std::vector<XMLElement> out;
    for (pugi::xml_node child : node(m_node).children()) {
        if (child.type() == pugi::node_element)
            out.emplace_back(child.internal_object());
    }
    return out;
}

std::vector<XMLElement> XMLElement::children(const std::string& name) const
{
    std::vector<XMLElement> out;
    for (pugi::xml_node child : node(m_node).children(name.c_str()))
        out.emplace_back(child.internal_object());
    return out;
}

XMLElement XMLElement::firstChild(const std::string& name) const
{
    return XMLElement(node(m_node).child(name.c_str()).internal_object());
}

// Searches below this element and never returns the element itself. With children a, which
// contains b, and then c, the order is a, b, c.
XMLElement XMLElement::findElementFirst(const std::string& name) const
{
    const pugi::xml_node self = node(m_node);
    if (!self)
        return {};
    // Iterative pre-order walk of the subtree: deep documents cannot exhaust the stack.
    pugi::xml_node current = self.first_child();
    while (current) {
        if (current.type() == pugi::node_element && name == current.name())
            return XMLElement(current.internal_object());
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        // Climbs from a finished branch to the nearest ancestor with a next sibling. Stopping at
        // self keeps the walk from running on into this element's own siblings.
        while (current && current != self && !current.next_sibling())
            current = current.parent();
        if (!current || current == self)
            break;
        current = current.next_sibling();
    }
    return {};
}

XMLElement XMLElement::parent() const
{
    const pugi::xml_node p = node(m_node).parent();
    // The parent of the root element is the document node, which is no element, so the root has a
    // null parent.
    return p.type() == pugi::node_element ? XMLElement(p.internal_object()) : XMLElement();
}

XMLAttribute XMLElement::attribute(const std::string& name) const
{
    return XMLAttribute(node(m_node).attribute(name.c_str()).internal_object());
}

std::vector<XMLAttribute> XMLElement::attributes() const
{
    std::vector<XMLAttribute> out;
    for (pugi::xml_attribute a : node(m_node).attributes())
        out.emplace_back(a.internal_object());
    return out;
}

} // namespace utils
