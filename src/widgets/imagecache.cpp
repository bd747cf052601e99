/*
 * Looks pictures up by path in one process-wide table and counts their users. The first acquire()
 * of a path makes its entry, later ones raise the count, and release() lowers it without erasing
 * anything, so a returned pointer stays valid.
 */
#include "widgets/imagecache.h"

#include <QFile>
#include <QHash>
#include <QPixmap>

namespace {

const QString kFallbackPath = QStringLiteral(":/knobs/icons/kv6/wyn/knobs/knob_27.png");

struct Entry
{
    int useCount = 0;
    QPixmap* picture = nullptr;
};

struct Table
{
    QHash<QString, Entry> entries;
    QPixmap* fallback = nullptr;
};

// Created on first use and never destroyed: pixmaps must not outlive the application object,
// and the pictures are meant to live as long as the process.
Table& table()
{
    static Table* shared = [] {
        auto* t = new Table;
        t->fallback = new QPixmap(kFallbackPath);
        return t;
    }();
    return *shared;
}

} // namespace

ImageCache::ImageCache() : m_fallbackPath(kFallbackPath) {}

ImageCache::~ImageCache() = default;

QPixmap* ImageCache::acquire(const QString& path)
{
    Table& shared = table();
    auto found = shared.entries.find(path);
    if (found != shared.entries.end()) {
        ++found->useCount;
        return found->picture;
    }
    // A missing file is recorded too, with the shared fall-back pointer, so later calls skip the
    // disk check.
    Entry entry{1, shared.fallback};
    if (QFile::exists(path))
        entry.picture = new QPixmap(path);
    shared.entries.insert(path, entry);
    return entry.picture;
}

void ImageCache::release(const QString& path)
{
    Table& shared = table();
    auto found = shared.entries.find(path);
    // The entry stays even at zero users; an unknown path is ignored.
    if (found != shared.entries.end())
        --found->useCount;
}

int ImageCache::useCount(const QString& path)
{
    const Table& shared = table();
    auto found = shared.entries.constFind(path);
    return found == shared.entries.cend() ? -1 : found->useCount;
}
