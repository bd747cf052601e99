/*
 * Puts the page's calls through the trust check and hands them on as signals or host calls.
 * openKVX notes the score ids it asks for in m_requested, and the two fetch reports take them out
 * again, so a failure is signalled only for a score a page asked for.
 */
#include "online/plnwebapi.h"

#include "online/libraryhost.h"
#include "online/librarylink.h"

#include <QTimer>

#include <cmath>
#include <limits>

PlnWebAPI::PlnWebAPI(LibraryHost* host, std::function<bool()> isCallerTrusted)
    : m_host(host), m_isCallerTrusted(std::move(isCallerTrusted))
{
    setObjectName(QStringLiteral("PlnWebAPI"));
}

PlnWebAPI::~PlnWebAPI() = default;

int PlnWebAPI::scoreIdFrom(const QJsonValue& id)
{
    if (id.isString())
        return LibraryLink::scoreId(id.toString());
    if (!id.isDouble())
        return 0;
    const double value = id.toDouble();
    // Range and wholeness are tested before the cast, because converting a double that int cannot
    // hold is undefined: 12.0 gives 12, while 12.5, 0 and 3e9 give 0.
    if (!std::isfinite(value) || value < 1 || value > std::numeric_limits<int>::max() ||
        value != std::floor(value))
        return 0;
    return static_cast<int>(value);
}

bool PlnWebAPI::trusted() const
{
    // An empty function counts as a refusal.
    return m_isCallerTrusted && m_isCallerTrusted();
}

void PlnWebAPI::stopAudioPlayback()
{
    if (trusted())
        emit stopAudioPlaybackRequested();
}

void PlnWebAPI::dontDisplayAgain()
{
    if (trusted())
        emit dontDisplayAgainRequested();
}

void PlnWebAPI::launchUpdater()
{
    if (!trusted() || !m_host)
        return;
    // The updater asks the user first: not from inside the page's call.
    QTimer::singleShot(0, this, [this] { m_host->launchUpdater(); });
}

bool PlnWebAPI::openKVX(const QVariant& id)
{
    if (!trusted() || !m_host)
        return false;
    const int score = scoreIdFrom(QJsonValue::fromVariant(id));
    if (score <= 0)
        return false;
    // Noted before the host is asked, so a report that arrives during openLibraryScore already
    // finds the id.
    m_requested.insert(score);
    if (m_host->openLibraryScore(score))
        return true;
    // Refused (the limit of open documents): the host has told the user why.
    m_requested.remove(score);
    return false;
}

void PlnWebAPI::scoreFetchFinished(int id, bool opened)
{
    // The removal comes first in the condition so that a successful fetch clears its id too.
    if (m_requested.remove(id) && !opened)
        emit openFailed(id);
}

void PlnWebAPI::scoreFetchRefused(int id)
{
    m_requested.remove(id);
}

void PlnWebAPI::showPlnView()
{
    if (trusted() && m_host)
        m_host->setLibraryPageVisible(true);
}

void PlnWebAPI::hidePlnView()
{
    if (trusted() && m_host)
        m_host->setLibraryPageVisible(false);
}
