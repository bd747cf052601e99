#pragma once

#include <QString>
#include <QStringList>

// The compiled-in skin of the window. The pictures are registered under their resource
// paths (":/barre_bas/...", ":/icons/...", ...) by linking this library; nothing needs to be
// called first. They are drawn by tools/skingen.
class SkinResources
{
public:
    // Folder of the tracks panel pictures; the instrument pictures of the rows live here.
    static QString tracksFolder();
    // File names of the small instrument pictures (24 x 16) in tracksFolder().
    static const QStringList& instrumentIconNames();
};
