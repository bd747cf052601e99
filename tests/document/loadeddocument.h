#pragma once

#include "document/document.h"
#include "document/nativecontainerfixture.h"
#include "filesystem/memorystream.h"
#include "kv/score.h"

#include <QByteArray>

#include <memory>

namespace testsupport {

// A document loaded from the bytes of a score file; null when it did not load.
inline std::unique_ptr<Document> loadedDocument(const QByteArray& bytes)
{
    filesystem::MemoryStream stream(bytes, false);
    auto document = std::make_unique<Document>();
    if (!document->load(&stream))
        return nullptr;
    return document;
}

// A document loaded from a built score, saved first as a native container.
inline std::unique_ptr<Document> loadedDocument(const kv::Score& score)
{
    return loadedDocument(nativeContainer(score));
}

} // namespace testsupport
