#include "kv/musicxmlimporter.h"

#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/memorystream.h"
#include "kv/coreexception.h"
#include "scoreio/musicxmlreader.h"

#include <pugixml.hpp>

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

bool looksLikeMusicXml(const QByteArray& head)
{
    return head.contains("<score-partwise") || head.contains("<score-timewise");
}

// Reads one entry of an archive, bounded by the archive's own limits.
QByteArray readEntry(filesystem::ContainerFileSystem& archive, const QString& path)
{
    filesystem::FileHandle* entry = nullptr;
    if (!archive.open(path, &entry, filesystem::FileSystem::Read) || !entry)
        KV_THROW("The compressed MusicXML file has no entry \"" + path.toStdString() + "\"");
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
        const QByteArray manifest = readEntry(archive, "META-INF/container.xml");
        if (!container.load_buffer(manifest.constData(), std::size_t(manifest.size())))
            KV_THROW("The compressed MusicXML file has an unreadable META-INF/container.xml");
        const char* path = container.child("container")
                               .child("rootfiles")
                               .child("rootfile")
                               .attribute("full-path")
                               .value();
        if (!*path)
            KV_THROW("The compressed MusicXML file names no score in META-INF/container.xml");
        return readEntry(archive, QString::fromUtf8(path));
    } catch (const filesystem::FileSystemException& e) {
        KV_THROW(std::string("The compressed MusicXML file cannot be opened: ") + e.what());
    }
}

// Regroups a timewise document (measures holding parts) as a partwise one.
void convertTimewise(pugi::xml_document& doc)
{
    pugi::xml_node timewise = doc.child("score-timewise");
    pugi::xml_node partwise = doc.append_child("score-partwise");
    for (pugi::xml_node child : timewise.children()) {
        const std::string name = child.name();
        if (name != "measure" && child.type() == pugi::node_element)
            partwise.append_copy(child);
    }
    for (pugi::xml_node sp : timewise.child("part-list").children("score-part")) {
        const std::string id = sp.attribute("id").value();
        pugi::xml_node part = partwise.append_child("part");
        part.append_attribute("id") = id.c_str();
        for (pugi::xml_node measure : timewise.children("measure")) {
            pugi::xml_node m = part.append_child("measure");
            for (pugi::xml_attribute a : measure.attributes())
                m.append_copy(a);
            pugi::xml_node source = measure.find_child_by_attribute("part", "id", id.c_str());
            for (pugi::xml_node c : source.children())
                m.append_copy(c);
        }
    }
    doc.remove_child(timewise);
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
    // The archive's directory sits at its end and names the manifest.
    const qint64 tail = std::min<qint64>(handle.size(), 65536);
    handle.seek(handle.size() - tail);
    const bool found = handle.readBytes(tail).contains("META-INF/container.xml");
    handle.seek(0);
    return found;
}

void MusicXmlImporter::load(filesystem::FileHandle& handle, Score& score)
{
    if (handle.size() > MaxFileSize)
        KV_THROW("The MusicXML file is larger than " + std::to_string(MaxFileSize >> 20) + " MB");
    handle.seek(0);
    const QByteArray bytes = handle.readAll();
    if (bytes.size() != handle.size())
        KV_THROW("The MusicXML file could not be read completely");
    loadBytes(bytes, score);
}

void MusicXmlImporter::loadBytes(const QByteArray& raw, Score& score)
{
    const QByteArray bytes = isZip(raw) ? unpackMxl(raw) : raw;
    if (bytes.size() > MaxFileSize)
        KV_THROW("The MusicXML score is larger than " + std::to_string(MaxFileSize >> 20) + " MB");
    pugi::xml_document doc;
    // No DOCTYPE processing: entities are not expanded, external files never read.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        bytes.constData(), std::size_t(bytes.size()), pugi::parse_default & ~pugi::parse_doctype);
    if (!parsed)
        KV_THROW(std::string("The file is not valid XML: ") + parsed.description() + " at byte " +
                 std::to_string(parsed.offset));
    if (doc.child("score-timewise"))
        convertTimewise(doc);
    const pugi::xml_node root = doc.child("score-partwise");
    if (!root)
        KV_THROW("The file is not a MusicXML score (no score-partwise or score-timewise element)");
    MusicXmlReader(root, score).read();
}

} // namespace kv
