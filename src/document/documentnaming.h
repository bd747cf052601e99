#pragma once

#include <QString>

class Document;

// The name a document shows in its tab and in the window title, from its origin, state, file
// name and original path.
QString documentDisplayName(const Document& document);

// The path proposed when saving a document in `directory` (the user's documents folder when it
// does not exist): its file name without a known score extension, or for a nameless document
// or an unsaved one from a template its title stripped of characters file names cannot hold
// ("untitled" when nothing is left), with `extension` appended.
QString defaultSaveFileName(const Document& document, const QString& extension,
                            const QString& directory);
