#pragma once

#include "libraryserver.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The library's HTML pages. They talk to the player through the bridge object "PlnWebAPI" over
// QWebChannel when the player provides one, and through the link forms the player intercepts
// ("#PartId=<id>" opens a score, "#preview=<path>&<id>" plays a preview); the player calls their
// setState(id, state, value) to show a preview's state.
namespace librarypages {

// The home page: the scores whose title contains `search` (case ignored; all when empty).
QByteArray home(const std::vector<LibraryServer::Score>& scores, const QString& search);
// The page of one score.
QByteArray score(const LibraryServer::Score& score);
// A small page for a missing score or path.
QByteArray notFound(const QString& path);

} // namespace librarypages
