#pragma once

#include <stdexcept>
#include <string>

namespace filesystem {

// Thrown by the file-system library when data cannot be used at all (a garbled container, a
// file that cannot be read). what() carries a message fit for a log line.
class FileSystemException : public std::runtime_error
{
public:
    explicit FileSystemException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace filesystem
