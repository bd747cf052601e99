#pragma once

#include <QByteArray>
#include <QString>

// One package the updater has installed, as described by its ".kvpack" file.
struct InstalledPackageRecord
{
    QString id;
    // The installed content's identity as raw bytes (the file holds it as hexadecimal digits).
    QByteArray footprint;
    QString version;
    QString name;
    // Empty when the file names none.
    QString installPrefix;
    // 0 when the file names none or it does not read as a decimal integer.
    int revision = 0;
};
