#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filesystem {
class FileHandle;
}

namespace kv {

class Score;

// Reads one score format. Registered with the core, which asks each importer in turn whether it
// recognises a file.
class Importer
{
public:
    virtual ~Importer();
    // Format code: the extension's letters and a NUL, big-endian ("kvx" is 0x6B767800).
    virtual std::uint32_t formatCode() const = 0;
    virtual std::string description() const = 0;
    // Extensions offered in file dialogs, without the dot.
    virtual std::vector<std::string> visibleExtensions() const = 0;
    // Whether the file is in this format. Leaves the handle at position 0.
    virtual bool canRead(filesystem::FileHandle& handle) = 0;
    // Fills an empty score from the file at position 0. Throws CoreException on bad input.
    virtual void load(filesystem::FileHandle& handle, Score& score) = 0;
    // A new score read from the file, loaded as Score::load(handle, importer) loads it: its
    // import announced once. Throws CoreException on bad input; no half-read score is returned.
    std::unique_ptr<Score> read(filesystem::FileHandle& handle);

    static constexpr std::uint32_t formatCodeOf(const char (&ext)[4])
    {
        return (std::uint32_t(std::uint8_t(ext[0])) << 24) |
               (std::uint32_t(std::uint8_t(ext[1])) << 16) |
               (std::uint32_t(std::uint8_t(ext[2])) << 8);
    }
};

} // namespace kv
