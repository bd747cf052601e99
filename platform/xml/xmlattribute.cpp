/*
 * Reads the name and value of the wrapped pugixml attribute; a null attribute gives empty strings.
 */
#include "utils/xmlattribute.h"

#include <pugixml.hpp>

namespace utils {

std::string XMLAttribute::name() const
{
    return pugi::xml_attribute(m_attribute).name();
}

std::string XMLAttribute::value() const
{
    return pugi::xml_attribute(m_attribute).value();
}

} // namespace utils
