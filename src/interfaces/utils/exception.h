#pragma once

#include <exception>
#include <string>

namespace utils {

// Base of the exceptions thrown by our libraries: a message and the place that raised it.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message, std::string sourceFile = {}, std::string function = {},
                       int line = 0);
    ~Exception() override;

    const char* what() const noexcept override;
    const std::string& message() const { return m_message; }
    const std::string& sourceFile() const { return m_sourceFile; }
    const std::string& function() const { return m_function; }
    int line() const { return m_line; }
    // "message (file:line, function)", or the message alone when no place was given.
    std::string describe() const;

private:
    std::string m_message;
    std::string m_sourceFile;
    std::string m_function;
    int m_line = 0;
};

} // namespace utils

// Throws an exception of type T built from a message and the current source place.
#define UTILS_THROW(T, message) throw T((message), __FILE__, __func__, __LINE__)
