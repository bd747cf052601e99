/*
 * Loads an XML document from a handle, a path or a string and gives access to its root element.
 * The three ways in meet in parseBuffer, which runs pugixml and sets the error text. Each of them
 * empties the old document first, so elements taken from an earlier load must not be used
 * afterwards.
 */
#include "utils/xmldocument.h"

#include "filesystem/filehandle.h"
#include "filesystem/filesystem.h"

#include <pugixml.hpp>

#include <QString>

namespace utils {

struct XMLDocument::Data
{
    pugi::xml_document document;
};

XMLDocument::XMLDocument(filesystem::FileSystem* fileSystem)
    : m_data(std::make_unique<Data>()), m_fileSystem(fileSystem)
{
}

// Defined here because the unique_ptr can only delete Data where the type is complete.
XMLDocument::~XMLDocument() = default;

bool XMLDocument::read(filesystem::FileHandle* handle, bool keepWhitespaceText)
{
    m_data->document.reset();
    if (!handle) {
        m_error = "no file to read";
        return false;
    }
    // Reading goes from the handle's current position, not from the start, and the size is tested
    // before anything is brought into memory.
    const qint64 remaining = handle->size() - handle->pos();
    if (remaining > MaxSize) {
        m_error = "the document is larger than " + std::to_string(MaxSize) + " bytes";
        return false;
    }
    const QByteArray bytes = handle->readAll();
    return parseBuffer(bytes.constData(), std::size_t(bytes.size()), keepWhitespaceText);
}

bool XMLDocument::load(const std::string& path, bool keepWhitespaceText)
{
    m_data->document.reset();
    filesystem::FileHandle* handle = nullptr;
    if (!m_fileSystem ||
        !m_fileSystem->open(QString::fromStdString(path), &handle, filesystem::FileSystem::Read)) {
        m_error = "cannot open \"" + path + "\"";
        return false;
    }
    // read sets the error text itself, so the handle can be closed before the result is returned.
    const bool ok = read(handle, keepWhitespaceText);
    m_fileSystem->close(handle);
    return ok;
}

bool XMLDocument::parse(const std::string& text, bool keepWhitespaceText)
{
    m_data->document.reset();
    if (text.size() > std::size_t(MaxSize)) {
        m_error = "the document is larger than " + std::to_string(MaxSize) + " bytes";
        return false;
    }
    return parseBuffer(text.data(), text.size(), keepWhitespaceText);
}

bool XMLDocument::parseBuffer(const char* data, std::size_t size, bool keepWhitespaceText)
{
    unsigned options = pugi::parse_default;
    if (keepWhitespaceText)
        options |= pugi::parse_ws_pcdata;
    // load_buffer parses a copy, so the caller's bytes may go once this returns.
    const pugi::xml_parse_result result =
        m_data->document.load_buffer(data, size, options, pugi::encoding_auto);
    if (!result) {
        m_error = std::string(result.description()) + " at byte " + std::to_string(result.offset);
        m_data->document.reset();
        return false;
    }
    if (!m_data->document.document_element()) {
        m_error = "the document has no root element";
        return false;
    }
    m_error.clear();
    return true;
}

XMLElement XMLDocument::rootElement() const
{
    // Without a loaded document this is a null element, not an error.
    return XMLElement(m_data->document.document_element().internal_object());
}

} // namespace utils
