#pragma once

#include "document/document.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "kv/scoreio.h"
#include "support/scorebuilder.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace mixertest {

// A document view of `score`, loaded as a document made with `host` and its conductor built;
// null on failure.
inline std::unique_ptr<DocumentView> viewOf(const kv::Score& score, DocumentHost* host = nullptr)
{
    kv::registerScoreImporters();
    auto document = testsupport::loadedDocument(score, host);
    if (!document)
        return nullptr;
    return std::make_unique<DocumentView>(document.release(), nullptr);
}

// A document view of a score with `tracks` guitar tracks of two bars, its conductor built.
inline std::unique_ptr<DocumentView> viewWithTracks(int tracks)
{
    testsupport::ScoreBuilder builder;
    builder.bars(2);
    for (int t = 0; t < tracks; ++t)
        builder.track("e-gtr6", "Guitar " + std::to_string(t + 1)).fill(0, 1, "2@1:0 2@2:3");
    return viewOf(*builder.build());
}

// Sends a left-button mouse event at widget position `x, y`.
inline void mouse(QWidget* widget, QEvent::Type type, int x, int y = 5)
{
    const QPointF local(x, y);
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace mixertest
