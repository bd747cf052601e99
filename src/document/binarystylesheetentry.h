#pragma once

#include <QStringList>

#include <memory>

class KVRendererStylesheet;

namespace filesystem {
class FileHandle;
}

// The "/BinaryStylesheet" entry of a score container: a view's renderer stylesheet as a
// big-endian record list (count, then per key: key length, Latin-1 key, type code, value).
class BinaryStylesheetEntry
{
public:
    static constexpr const char* Path = "/BinaryStylesheet";
    // Records read at most; the style catalogue has a few hundred keys.
    static constexpr qint64 MaxRecords = 4096;

    // A stylesheet with the built-in defaults, overlaid with the records of the entry. Reading
    // stops at the end of the entry or after MaxRecords records; a record cut short there is
    // dropped. A record with an
    // unknown type code carries no value. A music font named by the entry is kept only when
    // MusicFontPath accepts it under one of fontFolders; otherwise the default font stays. A
    // number outside its key's drawable range is brought into it (KVStyleCatalogue); the keys of
    // such numbers go to clampedKeys when given. A page header or footer template longer than
    // KVStyleCatalogue::MaxTemplateLength is cut; its key goes to cutKeys when given.
    static std::unique_ptr<KVRendererStylesheet> read(filesystem::FileHandle& handle,
                                                      const QStringList& fontFolders,
                                                      QStringList* clampedKeys = nullptr,
                                                      QStringList* cutKeys = nullptr);

    // Writes every key of the stylesheet that can be encoded; a key that is not Latin-1 or is
    // longer than 255 bytes, a string value longer than 65,535 UTF-8 bytes and a key without a
    // type are left out (the count covers only the records written). False when a write fails.
    static bool write(filesystem::FileHandle& handle, const KVRendererStylesheet& stylesheet);
};
