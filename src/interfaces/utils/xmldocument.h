#pragma once

#include "utils/xmlelement.h"

#include <memory>
#include <string>

namespace filesystem {
class FileHandle;
class FileSystem;
} // namespace filesystem

namespace utils {

// A parsed XML document. Parsing never throws: a document that cannot be read leaves an empty
// document (a null root element) and an error message.
class XMLDocument
{
public:
    // Larger documents are refused.
    static constexpr long long MaxSize = 64ll << 20;

    // fileSystem (not owned) is where load() finds files; it may be null.
    explicit XMLDocument(filesystem::FileSystem* fileSystem = nullptr);
    ~XMLDocument();
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    // Reads the document from the handle's current position to its end. With
    // keepWhitespaceText, text made only of white space is kept as element text.
    bool read(filesystem::FileHandle* handle, bool keepWhitespaceText = false);
    // Opens path in the document's file system, reads it and closes it.
    bool load(const std::string& path, bool keepWhitespaceText = false);
    bool parse(const std::string& text, bool keepWhitespaceText = false);

    XMLElement rootElement() const;
    // Empty after a successful read; otherwise why the document is empty.
    const std::string& errorMessage() const { return m_error; }

private:
    bool parseBuffer(const char* data, std::size_t size, bool keepWhitespaceText);

    struct Data;
    std::unique_ptr<Data> m_data;
    filesystem::FileSystem* m_fileSystem;
    std::string m_error;
};

} // namespace utils
