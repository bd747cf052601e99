#pragma once

#include "app/korvalin.h"
#include "document/document.h"
#include "document/loadeddocument.h"
#include "kv/scoreio.h"
#include "support/scorebuilder.h"

#include <QString>

// A document loaded from a two-track score, named as an opened file and made with the application
// as its host; the caller hands it to the window. Null when it did not load.
inline Document* makeScoreDocument(const QString& fileName, bool modified = false)
{
    kv::registerScoreImporters();
    const auto score = testsupport::ScoreBuilder()
                           .bars(2)
                           .track("e-gtr6", "Lead")
                           .fill(0, 1, "2@1:0 2@2:3")
                           .track("piano", "Keys")
                           .fill(0, 1, "1@60")
                           .build();
    auto document = testsupport::loadedDocument(*score, Korvalin::instance());
    if (!document)
        return nullptr;
    document->setFullFileName(QStringLiteral("/scores/") + fileName);
    document->setOrigin(Document::OpenedFile);
    document->setState(Document::Loaded);
    document->setModified(modified);
    return document.release();
}
