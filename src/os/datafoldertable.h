#pragma once

#include <QMap>
#include <QString>

// The program's data folders by kind: 0 the per-user folder, 1 the folder shared by all users.
// An entry, once present, is never replaced. The free functions of datafolders.h work on one
// process-wide table; tests build their own.
class DataFolderTable
{
public:
    static constexpr int UserKind = 0;
    static constexpr int CommonKind = 1;

    // Records and creates the folders of `application` (the application name when empty): the
    // per-user folder below the user's data folder, and the common folder below the first
    // system data folder when that folder already exists there and is writable; otherwise the
    // common kind falls back to the per-user folder.
    void init(QString application);

    // The folder of `kind`, empty when the table has none.
    QString folder(int kind) const { return m_folders.value(kind); }

private:
    QMap<int, QString> m_folders;
};
