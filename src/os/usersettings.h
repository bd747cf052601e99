#pragma once

#include <QSettings>
#include <QString>

// The names under which the program keeps its per-user settings store and folders: the store
// is "<OrganisationName>/<ApplicationName>" of the platform's settings, the temporary and data
// folders are named after the application.
extern const QString OrganisationName;
extern const QString ApplicationName;

// The program's per-user settings store, opened for one use. It does not depend on the names
// the application object carries, so tools and tests without one read the same store.
QSettings userSettings();
