#include "kv/musicxmlimporter.h"

#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/memorystream.h"
#include "kv/coreexception.h"
#include "scoreio/messagetext.h"
#include "scoreio/musicxmlreader.h"
#include "scoreio/xmlelementcount.h"

#include <pugixml.hpp>

#include <QString>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

namespace {

bool isZip(const QByteArray& head)
{
    return head.startsWith("PK\x03\x04");
}

QByteArray readHead(filesystem::FileHandle& handle, qint64 n)
{
    handle.seek(0);
    QByteArray head = handle.readBytes(n);
    handle.seek(0);
    return head;
}

bool isUtf16(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// A UTF-16 file (the byte-order mark tells its byte order) as UTF-8; other bytes unchanged.
QByteArray toUtf8(const QByteArray& bytes)
{
    if (!isUtf16(bytes))
        return bytes;
    const bool little = bytes.startsWith("\xFF\xFE");
    const qsizetype units = (bytes.size() - 2) / 2;
    std::u16string text(std::size_t(units), u'\0');
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned first = raw[2 * i];
        const unsigned second = raw[2 * i + 1];
        text[std::size_t(i)] = char16_t(little ? first | second << 8 : first << 8 | second);
    }
    // The declaration may still name UTF-16: the parser is told the encoding instead.
    return QString::fromStdU16String(text).toUtf8();
}

bool looksLikeMusicXml(const QByteArray& head)
{
    const QByteArray text = toUtf8(head);
    return text.contains("<score-partwise") || text.contains("<score-timewise");
}

std::string tooLarge(const char* what)
{
    return std::string("The MusicXML ") + what + " is larger than " +
           std::to_string(MusicXmlImporter::MaxFileSize >> 20) + " MB";
}

// The manifest names one file: a few kilobytes.
constexpr qint64 MaxManifestSize = qint64(1) << 20;

// Reads one entry of an archive. An entry that announces more than maxSize is refused before
// anything is unpacked; the archive never unpacks more than an entry announces.
QByteArray readEntry(filesystem::ContainerFileSystem& archive, const QString& path, qint64 maxSize)
{
    if (archive.entrySize(path) > maxSize)
        KV_THROW(path == "META-INF/container.xml"
                     ? std::string("The compressed MusicXML file has an oversized "
                                   "META-INF/container.xml")
                     : tooLarge("score"));
    filesystem::FileHandle* entry = nullptr;
    if (!archive.open(path, &entry, filesystem::FileSystem::Read) || !entry)
        KV_THROW("The compressed MusicXML file has no entry \"" + quotedDetail(path.toStdString()) +
                 "\"");
    const QByteArray bytes = entry->readAll();
    archive.close(entry);
    return bytes;
}

QByteArray unpackMxl(const QByteArray& bytes)
{
    filesystem::MemoryStream stream(bytes, false);
    try {
        filesystem::ContainerFileSystem archive(&stream, false);
        pugi::xml_document container;
        const QByteArray manifest = readEntry(archive, "META-INF/container.xml", MaxManifestSize);
        if (!container.load_buffer(manifest.constData(), std::size_t(manifest.size())))
            KV_THROW("The compressed MusicXML file has an unreadable META-INF/container.xml");
        const char* path = container.child("container")
                               .child("rootfiles")
                               .child("rootfile")
                               .attribute("full-path")
                               .value();
        if (!*path)
            KV_THROW("The compressed MusicXML file names no score in META-INF/container.xml");
        return readEntry(archive, QString::fromUtf8(path), MusicXmlImporter::MaxFileSize);
    } catch (const filesystem::FileSystemException& e) {
        KV_THROW(std::string("The compressed MusicXML file cannot be opened: ") + e.what());
    }
}

// Regroups a timewise document (measures holding parts) as a partwise one in `out`. The timewise
// tree is left whole: a document frees its nodes page by page, whereas pugixml frees a removed
// subtree recursively, which a deeply nested file turns into a stack overflow.
void convertTimewise(const pugi::xml_node& timewise, pugi::xml_document& out)
{
    // Every part repeats every measure: the reader's limits are checked before anything is copied.
    std::vector<std::string> ids;
    for (pugi::xml_node sp : timewise.child("part-list").children("score-part")) {
        const std::string id = sp.attribute("id").value();
        // An id names one part; a repeated score-part adds none.
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            continue;
        if (int(ids.size()) == MusicXmlReader::MaxParts)
            KV_THROW("The MusicXML file has more than " + std::to_string(MusicXmlReader::MaxParts) +
                     " parts");
        ids.push_back(id);
    }
    int measureCount = 0;
    for (pugi::xml_node measure = timewise.child("measure"); measure;
         measure = measure.next_sibling("measure")) {
        if (++measureCount > MusicXmlReader::MaxMeasures)
            KV_THROW("The MusicXML file has more than " +
                     std::to_string(MusicXmlReader::MaxMeasures) + " measures");
    }

    pugi::xml_node partwise = out.append_child("score-partwise");
    for (pugi::xml_node child : timewise.children()) {
        if (child.type() == pugi::node_element && std::string_view(child.name()) != "measure")
            partwise.append_copy(child);
    }
    std::unordered_map<std::string, std::size_t> partIndex;
    std::vector<pugi::xml_node> parts;
    for (const std::string& id : ids) {
        partIndex.emplace(id, parts.size());
        parts.push_back(partwise.append_child("part"));
        parts.back().append_attribute("id") = id.c_str();
    }
    // Only the measure attributes the reader uses are repeated in every part.
    static const char* const measureAttributes[] = {"number", "implicit", "width"};
    std::vector<pugi::xml_node> current(parts.size());
    for (pugi::xml_node measure : timewise.children("measure")) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            current[i] = parts[i].append_child("measure");
            for (const char* name : measureAttributes) {
                if (pugi::xml_attribute a = measure.attribute(name))
                    current[i].append_copy(a);
            }
        }
        std::vector<bool> filled(parts.size(), false);
        for (pugi::xml_node source : measure.children("part")) {
            const auto it = partIndex.find(source.attribute("id").value());
            if (it == partIndex.end() || filled[it->second])
                continue;
            filled[it->second] = true;
            for (pugi::xml_node c : source.children())
                current[it->second].append_copy(c);
        }
    }
}

} // namespace

std::vector<std::string> MusicXmlImporter::visibleExtensions() const
{
    return {"xml", "musicxml"};
}

bool MusicXmlImporter::canRead(filesystem::FileHandle& handle)
{
    const QByteArray head = readHead(handle, 16384);
    return !isZip(head) && looksLikeMusicXml(head);
}

bool CompressedMusicXmlImporter::canRead(filesystem::FileHandle& handle)
{
    const QByteArray head = readHead(handle, 4);
    if (!isZip(head))
        return false;
    // The archive's directory names the manifest: most often in its last bytes, otherwise it is
    // read (many entries, or a long comment after it).
    const qint64 tail = std::min<qint64>(handle.size(), 65536);
    handle.seek(handle.size() - tail);
    const bool inTail = handle.readBytes(tail).contains("META-INF/container.xml");
    handle.seek(0);
    return inTail ||
           filesystem::ContainerFileSystem::directoryLists(handle, "META-INF/container.xml");
}

void MusicXmlImporter::load(filesystem::FileHandle& handle, Score& score)
{
    if (handle.size() > MaxFileSize)
        KV_THROW(tooLarge("file"));
    handle.seek(0);
    const QByteArray bytes = handle.readAll();
    if (bytes.size() != handle.size())
        KV_THROW("The MusicXML file could not be read completely");
    loadBytes(bytes, score);
}

void MusicXmlImporter::loadBytes(const QByteArray& raw, Score& score)
{
    const QByteArray unpacked = isZip(raw) ? unpackMxl(raw) : raw;
    // Checked before the conversion too: a UTF-16 text is copied twice on its way to UTF-8.
    if (unpacked.size() > MaxFileSize)
        KV_THROW(tooLarge("score"));
    const QByteArray bytes = toUtf8(unpacked);
    if (bytes.size() > MaxFileSize)
        KV_THROW(tooLarge("score"));
    if (countXmlElements(bytes.constData(), std::size_t(bytes.size()), MaxElements) > MaxElements)
        KV_THROW("The MusicXML file is too large to read: it holds more than " +
                 groupedDigits(MaxElements) + " XML elements");
    pugi::xml_document doc;
    // No DOCTYPE processing: entities are not expanded, external files never read.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), std::size_t(bytes.size()),
                        pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed)
        KV_THROW(std::string("The file is not valid XML: ") + parsed.description() + " at byte " +
                 std::to_string(parsed.offset));
    pugi::xml_document converted;
    if (const pugi::xml_node timewise = doc.child("score-timewise"))
        convertTimewise(timewise, converted);
    const pugi::xml_node root = (converted.first_child() ? converted : doc).child("score-partwise");
    if (!root)
        KV_THROW("The file is not a MusicXML score (no score-partwise or score-timewise element)");
    MusicXmlReader(root, score).read();
}

} // namespace kv
