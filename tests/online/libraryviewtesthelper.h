#pragma once

// The program around a library view in the tests: a host whose document loader keeps the bytes
// it was given, and a way to run a script in the page and wait for its result.

#include "audio/audiolayer.h"
#include "audio/audiolayernullbackend.h"
#include "document/document.h"
#include "online/libraryhost.h"
#include "online/plenoraview.h"
#include "widgets/scriptedmessagepresenter.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace libraryviewtest {

inline constexpr int WaitMs = 20000;

// The program around the view: documents opened by the "loader" are empty documents that keep
// the bytes they were given.
class FakeHost : public LibraryHost
{
public:
    FakeHost() : audio(std::make_unique<AudioLayerNullBackend>()) {}

    QList<Document*> openDocuments() const override
    {
        QList<Document*> list;
        for (const auto& document : documents)
            list << document.get();
        return list;
    }
    void showDocumentTab(int index) override { shownTabs.push_back(index); }
    void loadLibraryScore(const QByteArray& file, int resourceId,
                          std::function<void(Document*)> opened) override
    {
        loaded.push_back({resourceId, file});
        if (holdLoads)
            waitingLoads.push_back(std::move(opened));
        else
            opened(open());
    }
    // Opens the scores held so far, in order.
    void releaseLoads()
    {
        for (auto& opened : std::exchange(waitingLoads, {}))
            opened(open());
    }
    Document* open()
    {
        if (failLoads)
            return nullptr;
        auto document = std::make_unique<Document>();
        document->setOrigin(Document::LibraryScore);
        documents.push_back(std::move(document));
        return documents.back().get();
    }
    AudioLayer* audioOutput() const override { return const_cast<AudioLayer*>(&audio); }
    MessagePresenter& messages() const override { return presenter; }
    QStringList installedBankIds() const override { return bankIds; }
    bool openLibraryScore(int id) override
    {
        pageOpens.push_back(id);
        return view ? view->fetchLibraryScore(id) : false;
    }
    void setLibraryPageVisible(bool visible) override { visibility.push_back(visible); }
    void launchUpdater() override { ++updaterLaunches; }
    bool refusesAnotherDocument() override
    {
        if (!full)
            return false;
        ++refusals;
        presenter.warning(nullptr, QStringLiteral("Open document"),
                          QStringLiteral("The maximum number of opened files has been reached."));
        return true;
    }

    struct Load
    {
        int id;
        QByteArray bytes;
    };
    AudioLayer audio;
    mutable ScriptedMessagePresenter presenter;
    PlenoraView* view = nullptr;
    std::vector<std::unique_ptr<Document>> documents;
    std::vector<int> shownTabs;
    std::vector<Load> loaded;
    std::vector<int> pageOpens;
    std::vector<bool> visibility;
    int updaterLaunches = 0;
    bool failLoads = false;
    // The limit of open documents is reached: every new document is refused.
    bool full = false;
    int refusals = 0;
    // Other documents are being opened before them: the scores handed to the loader wait until
    // releaseLoads().
    bool holdLoads = false;
    std::vector<std::function<void(Document*)>> waitingLoads;
    QStringList bankIds;
};

inline QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, WaitMs))
        return {};
    return result;
}

// Catches the URLs given to the system's browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

} // namespace libraryviewtest
