#pragma once

#include <QString>

class DataFolderTable;

// The platform folder behind a data-folder kind: kind 0 the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share), kind 1 the first system data folder of
// $XDG_DATA_DIRS (by default /usr/local/share). Empty for other kinds.
QString specialFolderPath(int kind);

// Fills the process-wide folder table (see DataFolderTable::init) and creates the folders.
void initDataDirectories(const QString& application);

// The process-wide table's folder of `kind`, empty when there is none.
QString dataDirectory(int kind);

// True when the folder exists or could be created with all missing parents.
bool ensureDirectory(const QString& path);

// The process-wide table itself.
DataFolderTable& dataFolderTable();
