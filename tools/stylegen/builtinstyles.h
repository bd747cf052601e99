#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One built-in style file: its name and the values it gives instead of the catalogue defaults.
struct BuiltinStyle
{
    QString fileName; // "Classic Style.kvs"
    // Key and value (bool, int, float, QString or QColor, matching the key's type).
    QList<QPair<QString, QVariant>> overrides;
};

// The built-in styles shipped in the program's resources. Everything they do not list here
// comes from KVStyleCatalogue.
class BuiltinStyles
{
public:
    // Classic first, then Jazz.
    static const QList<BuiltinStyle>& all();

    // Catalogue keys that the built-in files leave out, so loading them keeps the defaults.
    static const QStringList& omittedKeys();
};
