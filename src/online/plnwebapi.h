#pragma once

#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <functional>

class LibraryHost;

// The object the library's pages call, published to them as "PlnWebAPI" on the web channel.
// Calls arrive asynchronously from the page. Each one is answered only while the page shown is
// on the library's origin (the caller's check, asked again at every call); otherwise it does
// nothing and answers false. Requests that show a box or start the updater run after the call
// has returned. GUI thread only.
class PlnWebAPI : public QObject
{
    Q_OBJECT
public:
    // `isCallerTrusted` answers whether the page now shown is the library's.
    PlnWebAPI(LibraryHost* host, std::function<bool()> isCallerTrusted);
    ~PlnWebAPI() override;

    // The page's score id as an int: a whole number from 1 up, or a text of 1 to 9 digits;
    // 0 for anything else.
    static int scoreIdFrom(const QJsonValue& id);

    // The view's report that the fetch of score `id` ended: a fetch the page asked for that
    // opened nothing is reported by openFailed. (Not published to the pages.)
    void scoreFetchFinished(int id, bool opened);
    // The fetch of score `id` was not started after all (the limit of open documents): the user
    // has been told, nothing more is said.
    void scoreFetchRefused(int id);

signals:
    void stopAudioPlaybackRequested();
    void dontDisplayAgainRequested();
    // A fetch that openKVX started failed: tells the user.
    void openFailed(int id);

public slots:
    void stopAudioPlayback();
    void dontDisplayAgain();
    // Offers the updater when updates are known (the user confirms).
    void launchUpdater();
    // Opens the library score `id`: true when it is open already or its fetch has started;
    // false for an id that names no score and when the host refused (and said why).
    bool openKVX(const QVariant& id);
    void showPlnView();
    void hidePlnView();

private:
    bool trusted() const;

    LibraryHost* m_host;
    std::function<bool()> m_isCallerTrusted;
    // Scores the pages asked for whose fetch has not ended.
    QSet<int> m_requested;
};
