#pragma once

#include "online/installedpackagerecord.h"

#include <QHash>
#include <QString>

#include <optional>

class QDir;

// The packages installed by the updater, keyed by package id: one ".kvpack" file per package in
// the updater's folder.
class PackageRegistry
{
public:
    // Package files are a few hundred bytes; larger ones are skipped.
    static constexpr qint64 MaxPackageFileSize = 1 << 20;

    // Adds every valid "*.kvpack" file of the folder (sorted by name, case ignored); a file whose
    // id differs from its name without the extension is dropped, and so is one that cannot be
    // read or lacks "Id", "Footprint", "Version" or "Name". Only regular files (or links to them)
    // up to MaxPackageFileSize are read; anything else is skipped with a warning. A later file
    // replaces an earlier record of the same id. A missing folder adds nothing.
    void scan(const QDir& folder);

    // True when id is installed at revision or above.
    bool isInstalledAtRevision(const QString& id, int revision) const;
    // True when id is installed and its footprint in lower-case hexadecimal equals footprint
    // exactly (case-sensitive).
    bool isInstalledWithFootprint(const QString& id, const QString& footprint) const;

    // The record in one package file's content (fileName for messages), or nothing when it is not
    // well-formed or lacks a required element.
    static std::optional<InstalledPackageRecord> parsePackage(const QByteArray& content,
                                                              const QString& fileName);

    const QHash<QString, InstalledPackageRecord>& records() const { return m_records; }

private:
    QHash<QString, InstalledPackageRecord> m_records;
};
