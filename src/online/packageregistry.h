#pragma once

#include "online/installedpackagerecord.h"

#include <QHash>
#include <QString>

class QDir;

// The packages installed by the updater, keyed by package id: one ".kvpack" file per package in
// the updater's folder.
class PackageRegistry
{
public:
    // Adds every valid "*.kvpack" file of the folder (sorted by name, case ignored); a file whose
    // id differs from its name without the extension is dropped, and so is one that cannot be
    // read or lacks "Id", "Footprint", "Version" or "Name". A later file replaces an earlier
    // record of the same id. A missing folder adds nothing.
    void scan(const QDir& folder);

    // True when id is installed at revision or above.
    bool isInstalledAtRevision(const QString& id, int revision) const;
    // True when id is installed and its footprint in lower-case hexadecimal equals footprint
    // exactly (case-sensitive).
    bool isInstalledWithFootprint(const QString& id, const QString& footprint) const;

    const QHash<QString, InstalledPackageRecord>& records() const { return m_records; }

private:
    QHash<QString, InstalledPackageRecord> m_records;
};
