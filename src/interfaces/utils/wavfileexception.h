#pragma once

#include <stdexcept>
#include <string>

namespace utils {

// Thrown by WavFile for a file that cannot be opened or is not a WAVE file it can decode.
class WavFileException : public std::runtime_error
{
public:
    explicit WavFileException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace utils
