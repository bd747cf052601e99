#pragma once

#include <QString>
#include <QStringList>

class KVRendererStylesheet;
class QIODevice;

// Reads the text style format: the line "Korvalin StyleSheet", then one key=value line per key.
// A key's type comes from the stylesheet, never from the file; keys the stylesheet lacks are
// skipped. Numbers are read in the C locale whatever the user's locale is, and brought into their
// key's drawable range, and page header and footer templates cut to their length
// (KVStyleCatalogue::drawableValue).
class KVStyleFileReader
{
public:
    static const QString Header;

    // Applies the lines of device to sheet in order. On the first malformed line returns
    // false and, when error is given, describes the line; sheet is then partly updated and
    // should be dropped. The keys of templates that were cut go to cutTemplates when given.
    static bool read(QIODevice& device, KVRendererStylesheet& sheet, QString* error = nullptr,
                     QStringList* cutTemplates = nullptr);
};
