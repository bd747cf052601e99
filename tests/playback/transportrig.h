#pragma once

#include "document/document.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "featurekit/featurehost.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "kv/scoreio.h"
#include "playback/transportfeature.h"
#include "support/playinghost.h"
#include "widgets/transportbar.h"
#include "wyn/conductor.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A conductor that writes down every placing call the transport makes, as "seekTo(1,2)" with
// offsets as fractions, and can pretend to stand at a given bar and tick. Everything else is the
// engine's own conductor, so it plays.
class SpyConductor : public wyn::Conductor
{
public:
    SpyConductor() : wyn::Conductor(QStringLiteral("Document")) {}

    bool seekTo(int bar, utils::rational offset) override
    {
        record("seekTo", {bar}, {offset});
        return wyn::Conductor::seekTo(bar, offset);
    }
    bool asynchSeekTo(int bar, utils::rational offset) override
    {
        record("asynchSeekTo", {bar}, {offset});
        return wyn::Conductor::asynchSeekTo(bar, offset);
    }
    bool setBarRange(int firstBar, int lastBar, utils::rational from, utils::rational to) override
    {
        record("setBarRange", {firstBar, lastBar}, {from, to});
        return wyn::Conductor::setBarRange(firstBar, lastBar, from, to);
    }
    void getCurrentPos(int& bar, int& tick) const override
    {
        if (position) {
            std::tie(bar, tick) = *position;
            return;
        }
        wyn::Conductor::getCurrentPos(bar, tick);
    }

    std::vector<std::string> calls;
    // Bar and tick reported instead of the real position.
    std::optional<std::pair<int, int>> position;

private:
    void record(const char* name, std::vector<int> bars, std::vector<utils::rational> offsets)
    {
        std::ostringstream text;
        text << name << '(';
        const char* separator = "";
        for (int bar : bars) {
            text << separator << bar;
            separator = ",";
        }
        for (const utils::rational& offset : offsets) {
            text << separator << offset.numerator();
            if (offset.denominator() != 1)
                text << '/' << offset.denominator();
        }
        text << ')';
        calls.push_back(text.str());
    }
};

// A document whose conductor is a SpyConductor.
class SpyDocument : public Document
{
public:
    explicit SpyDocument(DocumentHost* host = nullptr) : Document(host) {}
    SpyConductor& spy() const { return static_cast<SpyConductor&>(*conductor()); }

protected:
    std::unique_ptr<wyn::Conductor> createConductor() override
    {
        return std::make_unique<SpyConductor>();
    }
};

// The main window as the transport sees it: the window's real form with its actions, the
// transport bar, one open view that is the active one. Registered shortcuts go onto the actions.
class TransportWindow : public FeatureHost, public FeatureWindow
{
public:
    TransportWindow()
    {
        form.setupUi(&window);
        bar = new TransportBar(&window);
        bar->resize(1000, 29);
    }

    FeatureWindow* featureWindow() override { return this; }
    Ui::KorvalinWindow* ui() const override { return const_cast<Ui::KorvalinWindow*>(&form); }
    int documentViewCount() const override { return view ? 1 : 0; }
    void setCurrentPage(QWidget*) override {}
    QWidget* documentsPage() const override { return nullptr; }
    TabWidget* tabWidget() const override { return nullptr; }
    CustomStatusBar* customStatusBar() const override { return nullptr; }
    bool isWindowFullScreen() const override { return false; }
    void stopPlayback() override {}
    bool askToSaveModifiedDocuments() override { return true; }
    void closeWindow(bool) override {}
    QWidget* transportBar() const override { return bar; }
    void registerShortcut(QAction* action, const QKeySequence& keys,
                          Qt::ShortcutContext context) override
    {
        action->setShortcut(keys);
        action->setShortcutContext(context);
    }

    QObject* featureParent() override { return &window; }
    DocumentView* activeDocumentView() const override { return view; }
    bool hasOpenView(DocumentView* v) const override { return v && v == view; }
    QList<DocumentView*> openDocumentViews() const override
    {
        return view ? QList<DocumentView*>{view} : QList<DocumentView*>{};
    }
    void applyContext(int) override {}
    void focusActiveRenderer() override {}
    QObject* activeRenderer() const override { return nullptr; }
    bool isTransportAction(QObject*) const override { return false; }
    void clearCurrentBarMessages() override {}

    QAction* action(const char* name) const
    {
        return window.findChild<QAction*>(QLatin1String(name));
    }

    // What a feature made for this window is handed: the window, and `documents` when set.
    FeatureServices services() { return {.host = this, .documents = documents}; }

    QMainWindow window;
    Ui::KorvalinWindow form;
    TransportBar* bar = nullptr;
    DocumentView* view = nullptr;
    DocumentHost* documents = nullptr;
};

// A view of a document of type D over a built score, with the audio output on a fake device and
// the transport (F) a child of a window with the real actions, attached to the view. Members are
// destroyed window first, then the view, then the output.
template <typename D, typename F = TransportFeature>
struct TransportRig
{
    explicit TransportRig(const kv::Score& score)
    {
        kv::registerScoreImporters();
        attach(loadedDocument<D>(score, &host));
    }
    // The same over the bytes of a score file; document is null when they do not load.
    explicit TransportRig(const QByteArray& bytes)
    {
        kv::registerScoreImporters();
        attach(loadedDocument<D>(bytes, &host));
    }

    kv::ScoreCursor& cursor() const { return *document->score()->cursor(); }
    // Starts playback through the play action and renders one block.
    void play()
    {
        window.action("actionSoundPlay")->trigger();
        host.pull();
    }

    PlayingHost host;
    D* document = nullptr;
    std::unique_ptr<DocumentView> view;
    TransportWindow window;
    F* transport = nullptr;

private:
    void attach(std::unique_ptr<D> loaded)
    {
        document = loaded.get();
        if (!loaded)
            return;
        view = std::make_unique<DocumentView>(loaded.release(), nullptr);
        window.view = view.get();
        window.documents = &host;
        transport = new F(window.services()); // owned by the window
        transport->setDocumentView(view.get());
    }
};

// Makes the host's device pull 1024-frame blocks on its own thread at the pace of a sound card
// (44,100 Hz) and notes when it is first handed a block with sound.
class FirstSoundClock
{
public:
    using Clock = std::chrono::steady_clock;

    explicit FirstSoundClock(PlayingHost& host)
    {
        host.device->threadBlocks = {1024};
        host.device->realTime = true;
        host.device->blockObserver = [this](const std::vector<std::int16_t>& block) {
            if (m_heard.load() != Clock::time_point())
                return;
            for (std::int16_t sample : block) {
                if (sample != 0) {
                    m_heard = Clock::now();
                    return;
                }
            }
        };
    }

    // Forgets the sound heard so far.
    void reset() { m_heard = Clock::time_point(); }
    bool heard() const { return m_heard.load() != Clock::time_point(); }
    // When the first block with sound came since the last reset (called on the GUI thread).
    Clock::time_point heardAt() const { return m_heard.load(); }

private:
    std::atomic<Clock::time_point> m_heard{Clock::time_point()};
};

} // namespace testsupport
