#pragma once

#include "document/document.h"
#include "document/nativecontainerfixture.h"
#include "filesystem/memorystream.h"
#include "kv/score.h"

#include <QByteArray>

#include <memory>

namespace testsupport {

// A document (or a D derived from Document) loaded from the bytes of a score file, made with
// `host` (null: a document alone); null when it did not load.
template <typename D = Document>
std::unique_ptr<D> loadedDocument(const QByteArray& bytes, DocumentHost* host = nullptr)
{
    filesystem::MemoryStream stream(bytes, false);
    auto document = std::make_unique<D>(host);
    if (!document->load(&stream))
        return nullptr;
    return document;
}

// A document loaded from a built score, saved first as a native container.
template <typename D = Document>
std::unique_ptr<D> loadedDocument(const kv::Score& score, DocumentHost* host = nullptr)
{
    return loadedDocument<D>(nativeContainer(score), host);
}

} // namespace testsupport
