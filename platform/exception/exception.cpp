/*
 * Holds an error message with the source file, function and line it came from, and joins them into
 * one text on request.
 */
#include "utils/exception.h"

#include <utility>

namespace utils {

Exception::Exception(std::string message, std::string sourceFile, std::string function, int line)
    : m_message(std::move(message)), m_sourceFile(std::move(sourceFile)),
      m_function(std::move(function)), m_line(line)
{
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    return m_message.c_str();
}

std::string Exception::describe() const
{
    if (m_sourceFile.empty() && m_function.empty())
        return m_message;
    std::string place = m_sourceFile;
    if (m_line > 0)
        place += ":" + std::to_string(m_line);
    if (!m_function.empty())
        place += place.empty() ? m_function : ", " + m_function;
    return m_message + " (" + place + ")";
}

} // namespace utils
