#pragma once

// The program around a library view in the tests: a host whose document loader keeps the bytes
// it was given, and a way to run a script in the page and wait for its result.

#include "audio/audiolayer.h"
#include "audio/audiolayernullbackend.h"
#include "document/document.h"
#include "filesystem/filehandle.h"
#include "online/libraryhost.h"
#include "online/plenoraview.h"
#include "widgets/scriptedmessagepresenter.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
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
    Document* loadLibraryScore(filesystem::FileHandle* file, int resourceId) override
    {
        loaded.push_back({resourceId, file->readAll()});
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

    bool isLoadingDocument() const override { return loadingDocument; }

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
    // Another document is being opened: a fetched score must wait.
    bool loadingDocument = false;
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
