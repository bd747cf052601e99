/*
 * Emits a link as linkClicked only when the caller check, the length limit and strict parsing
 * pass.
 */
#include "online/librarylinkrelay.h"

LibraryLinkRelay::LibraryLinkRelay(std::function<bool()> isCallerTrusted)
    : m_isCallerTrusted(std::move(isCallerTrusted))
{
    setObjectName(QStringLiteral("PlnLinks"));
}

LibraryLinkRelay::~LibraryLinkRelay() = default;

void LibraryLinkRelay::follow(const QString& link)
{
    // An empty check refuses every link; calling it would throw.
    if (!m_isCallerTrusted || !m_isCallerTrusted() || link.size() > 8192)
        return;
    const QUrl url(link, QUrl::StrictMode);
    if (url.isValid())
        emit linkClicked(url);
}
