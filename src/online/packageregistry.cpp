/*
 * Builds a table of installed packages from a folder of small XML files and answers queries from
 * it. scan lists the files, reads each within a size limit, parses it and stores the record under
 * its id; a file that fails a step is skipped and the rest go on. The queries look only at the
 * table, so they answer false until scan has filled it. Another scan adds to the table without
 * clearing it.
 */
#include "online/packageregistry.h"
#include "os/tracelog.h"

#include "utils/xmldocument.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

const QString packageSuffix = QStringLiteral(".kvpack");

QString textOf(const utils::XMLElement& element)
{
    return QString::fromStdString(element.text());
}

// The content of one package file, or nothing (with a warning) when it is not a regular file, is
// larger than the limit or cannot be read. A link is followed to a regular file only.
std::optional<QByteArray> readPackageFile(const QString& path, const QString& fileName)
{
    const auto skip = [&fileName](const QString& why) -> std::optional<QByteArray> {
        qWarning().noquote() << "Skipping package" << fileName << ":" << why;
        return std::nullopt;
    };
    const QString tooLarge =
        QStringLiteral("larger than %1 bytes").arg(PackageRegistry::MaxPackageFileSize);
    const QFileInfo info(path);
    // isFile looks through a link at its target, so a dangling link or a pipe is refused before
    // open, which could block on a pipe.
    if (!info.isFile())
        return skip(QStringLiteral("not a regular file"));
    if (info.size() > PackageRegistry::MaxPackageFileSize)
        return skip(tooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return skip(file.errorString());
    // The file may have grown since it was looked at: never read past the limit.
    QByteArray content = file.read(PackageRegistry::MaxPackageFileSize + 1);
    // The read asks for one byte more than the limit so that an excess shows: 1048577 bytes are
    // refused, while a file of exactly 1048576 is kept.
    if (content.size() > PackageRegistry::MaxPackageFileSize)
        return skip(tooLarge);
    return content;
}

} // namespace

std::optional<InstalledPackageRecord> PackageRegistry::parsePackage(const QByteArray& content,
                                                                    const QString& fileName)
{
    utils::XMLDocument document;
    if (!document.parse(content.toStdString()))
        return std::nullopt;
    const utils::XMLElement root = document.rootElement();
    if (root.isNull())
        return std::nullopt;

    const utils::XMLElement id = root.firstChild("Id");
    const utils::XMLElement footprint = root.firstChild("Footprint");
    const utils::XMLElement version = root.firstChild("Version");
    const utils::XMLElement name = root.firstChild("Name");
    if (id.isNull() || footprint.isNull() || version.isNull() || name.isNull()) {
        qCDebug(plenoraTrace) << fileName << "is not a valid kvpack";
        return std::nullopt;
    }

    InstalledPackageRecord record;
    record.id = textOf(id);
    // fromHex skips characters that are not hexadecimal digits and takes either case, so "AB cd"
    // and "abcd" store the same two bytes.
    record.footprint = QByteArray::fromHex(QByteArray::fromStdString(footprint.text()));
    record.version = textOf(version);
    record.name = textOf(name);
    // Revision and InstallPrefix are optional: without them the record keeps the values it was
    // created with.
    if (const utils::XMLElement revision = root.firstChild("Revision"); !revision.isNull())
        record.revision = textOf(revision).trimmed().toInt(); // 0 when not a number
    if (const utils::XMLElement prefix = root.firstChild("InstallPrefix"); !prefix.isNull())
        record.installPrefix = textOf(prefix);
    return record;
}

void PackageRegistry::scan(const QDir& folder)
{
    const QStringList names = folder.entryList({QLatin1Char('*') + packageSuffix});
    for (const QString& name : names) {
        const std::optional<QByteArray> content =
            readPackageFile(folder.absolutePath() + QLatin1Char('/') + name, name);
        if (!content)
            continue;
        std::optional<InstalledPackageRecord> record = parsePackage(*content, name);
        if (!record)
            continue;
        // Dropping the suffix from "demo.kvpack" leaves "demo", which must equal the id, case
        // included.
        if (name.chopped(packageSuffix.size()) != record->id) {
            qCDebug(plenoraTrace) << "Filename does not correspond to package id";
            continue;
        }
        m_records.insert(record->id, *record);
    }
}

bool PackageRegistry::isInstalledAtRevision(const QString& id, int revision) const
{
    const auto it = m_records.constFind(id);
    // A package at revision 3 satisfies a request for 2 or 3 but not 4; an unknown id fails at any
    // revision.
    return it != m_records.constEnd() && it->revision >= revision;
}

bool PackageRegistry::isInstalledWithFootprint(const QString& id, const QString& footprint) const
{
    const auto it = m_records.constFind(id);
    return it != m_records.constEnd() && QString::fromLatin1(it->footprint.toHex()) == footprint;
}
