#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

struct zip;

namespace filesystem {

// The ZIP archive of container bytes (after the 4-byte header when there is one). The
// constructor checks the archive's structure, every entry's name and announced size, and the
// container limits; an entry's bytes are unpacked, and their length and checksum verified, only
// when it is taken. Failures throw FileSystemException with the reason.
class ContainerArchive
{
public:
    ContainerArchive(const QByteArray& bytes, bool withHeader);
    ~ContainerArchive();
    ContainerArchive(const ContainerArchive&) = delete;
    ContainerArchive& operator=(const ContainerArchive&) = delete;

    // Normalised names of the entries not taken yet, sorted.
    QStringList names() const;
    bool contains(const QString& name) const;
    // The size the entry announces unpacked (take() never unpacks more); -1 for an unknown name.
    qint64 size(const QString& name) const;
    // Unpacks the entry and removes it from the archive's list; empty for an unknown name. An
    // entry that fails to unpack stays listed.
    QByteArray take(const QString& name);
    void forget(const QString& name);

private:
    struct Entry
    {
        quint64 index;
        qint64 size;
    };
    struct ZipDiscarder
    {
        void operator()(zip* archive) const;
    };

    QByteArray m_bytes; // the archive reads from these
    // A member, so that a constructor that rejects the archive after opening it still closes it.
    std::unique_ptr<zip, ZipDiscarder> m_zip;
    std::map<QString, Entry> m_entries;
};

} // namespace filesystem
