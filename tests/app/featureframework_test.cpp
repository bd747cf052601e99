/*
 * Drives the feature registry without a real window and checks which hooks it calls on its
 * features, and in what order. A fake host answers the registry's questions about views and
 * renderer, while recording features note each hook as a text that the tests compare whole. A test
 * first sets what the host answers and then tells the registry, by a change of view or of context.
 * Interface refreshes come later from a timer, so tests that count them run the event loop until
 * none is pending. The last test inserts the real standard features instead.
 */
#include "document/documentview.h"
#include "featurekit/featurecontext.h"
#include "featurekit/featurehost.h"
#include "featurekit/featureregistry.h"
#include "featurekit/keyboardinputfeature.h"
#include "features/openfilefeature.h"
#include "features/standardfeatures.h"
#include "playback/transportfeature.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the main window. The tests set active and open by hand, and the registry learns of
// a change only when it is called or asks the host again.
struct TestHost : FeatureHost
{
    // Parent of the inserted features, so Qt deletes those still alive along with it.
    QObject window;
    DocumentView* active = nullptr;
    std::vector<DocumentView*> open;
    QObject renderer;
    QObject transportAction;
    std::vector<int> windowContexts;
    int focusCalls = 0;

    QObject* featureParent() override { return &window; }
    DocumentView* activeDocumentView() const override { return active; }
    // Compares addresses only and never looks into the view, so a pointer to a closed view may be
    // asked about.
    bool hasOpenView(DocumentView* v) const override
    {
        return std::find(open.begin(), open.end(), v) != open.end();
    }
    void applyContext(int c) override { windowContexts.push_back(c); }
    void focusActiveRenderer() override { ++focusCalls; }
    // There is a renderer only while a view is active. The cast is needed because the method is
    // const but hands out a plain pointer.
    QObject* activeRenderer() const override
    {
        return active ? const_cast<QObject*>(&renderer) : nullptr;
    }
    bool isTransportAction(QObject* w) const override { return w == &transportAction; }
    void clearCurrentBarMessages() override {}
};

// Records every hook call as a short text.
class RecordingFeature : public KillerFeature
{
public:
    RecordingFeature(const FeatureServices& services, int availability)
        : KillerFeature(services, availability, true)
    {
    }
    std::vector<std::string> calls;
    // Counted apart from calls, so that the timing of refreshes does not disturb the exact lists
    // of hooks.
    int refreshes = 0;
    bool consume = false;
    // Runs inside the context hook, which lets a test call the registry again in the middle of a
    // broadcast.
    std::function<void(int)> onContext;

    // The event is recorded even when it is not consumed; returning true keeps it from the
    // features that follow.
    bool filterEvent(QEvent*) override
    {
        calls.push_back("filter");
        return consume;
    }

protected:
    void attachView(DocumentView* v) override { calls.push_back("attach" + name(v)); }
    void detachView(DocumentView* v) override { calls.push_back("detach" + name(v)); }
    void updateUi() override { ++refreshes; }
    void contextChanged(int c) override
    {
        calls.push_back("context" + std::to_string(c));
        if (onContext)
            onContext(c);
    }
    void setEnabled(bool on) override { calls.push_back(on ? "enabled" : "disabled"); }

private:
    // The object name is the view's number, so attaching view 1 is recorded as attach1.
    static std::string name(DocumentView* v) { return v->objectName().toStdString(); }
};

// Distinct classes, since the registry keys features by class.
struct DocFeature : RecordingFeature
{
    explicit DocFeature(const FeatureServices& services)
        : RecordingFeature(services, DocumentActive)
    {
    }
};
// The availability is a set of context bits. DocumentActive is 1 and LibraryShown is 8, so this
// feature stays available in both, while DocFeature drops out when the library is shown.
struct LibFeature : RecordingFeature
{
    explicit LibFeature(const FeatureServices& services)
        : RecordingFeature(services, DocumentActive | LibraryShown)
    {
    }
};
struct PlayFeature : RecordingFeature
{
    explicit PlayFeature(const FeatureServices& services)
        : RecordingFeature(services, DocumentActive | Playing)
    {
    }
};

using Calls = std::vector<std::string>;

// Members are destroyed in reverse order: the views first, then the registry, and last the host,
// whose address the registry was given.
class FeatureFramework : public ::testing::Test
{
protected:
    // Changes only what the host answers; a test calls changeActiveView or setContext afterwards
    // to make the registry act on it.
    void showView(DocumentView* v)
    {
        host.active = v;
        host.open.push_back(v);
    }
    // Runs the event loop until the refresh timer has fired.
    void settle()
    {
        // Ends the wait after five seconds, so a refresh that never fires makes a test fail and
        // not hang.
        QDeadlineTimer deadline(5000);
        while (registry.isRefreshPending() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }

    // View number n (its object name), made at the first use: an empty view without document.
    DocumentView* fakeView(int n)
    {
        // Looking up a new number inserts an empty pointer, and the reference lets the view be
        // stored in that same entry. Later calls give the same view, so tests can compare
        // addresses.
        std::unique_ptr<DocumentView>& view = views[n];
        if (!view) {
            view = std::make_unique<DocumentView>(nullptr, nullptr);
            view->setObjectName(QString::number(n));
        }
        return view.get();
    }

    TestHost host;
    FeatureRegistry registry{FeatureServices{.host = &host}};
    // Deleted first: the features let go of them then.
    std::map<int, std::unique_ptr<DocumentView>> views;
};

// Follows one feature through a document, the library and back, with the exact order of hooks. The
// view is attached before the first context is reported, but on later changes the context comes
// first, then the view, and the enabled state last.
TEST_F(FeatureFramework, FirstContextThenLibraryShown)
{
    auto* doc = registry.insert<DocFeature>();
    auto* lib = registry.insert<LibFeature>();
    EXPECT_EQ(doc->parent(), &host.window);
    showView(fakeView(1));
    registry.changeActiveView(fakeView(1));

    // Constructed enabled: the first broadcast reports the context but never calls setEnabled.
    EXPECT_EQ(doc->calls, (Calls{"attach1", "context1"}));
    EXPECT_TRUE(doc->isEnabled());

    doc->calls.clear();
    lib->calls.clear();
    registry.setContext(LibraryShown);
    // On leaving, the feature hears the new context while its view is still attached; only then is
    // it detached and disabled.
    EXPECT_EQ(doc->calls, (Calls{"context8", "detach1", "disabled"}));
    EXPECT_FALSE(doc->isEnabled());
    EXPECT_EQ(doc->documentView(), nullptr);
    // Available in both contexts, this feature sees no detaching and no change of its enabled
    // state.
    EXPECT_EQ(lib->calls, (Calls{"context8"}));
    EXPECT_TRUE(lib->isEnabled());

    // Back to a document: the feature fetches the active view itself.
    doc->calls.clear();
    registry.setContext(DocumentActive);
    EXPECT_EQ(doc->calls, (Calls{"context1", "attach1", "enabled"}));
    // The host was told once for each of the three changes, the first of them caused by
    // changeActiveView.
    EXPECT_EQ(host.windowContexts, (std::vector<int>{1, 8, 1}));
}

// Setting the context already in force calls no hook and adds no refresh.
TEST_F(FeatureFramework, SameContextChangesNothing)
{
    auto* doc = registry.insert<DocFeature>();
    showView(fakeView(1));
    registry.changeActiveView(fakeView(1));
    doc->calls.clear();
    const int refreshes = doc->refreshes;
    registry.setContext(DocumentActive);
    EXPECT_TRUE(doc->calls.empty());
    EXPECT_EQ(doc->refreshes, refreshes);
}

// Playing is not among the contexts of DocFeature, so enabling it by hand has no effect, and the
// view on show is not attached either.
TEST_F(FeatureFramework, EnableOutsideAvailabilityStaysDisabled)
{
    auto* doc = registry.insert<DocFeature>();
    registry.setContext(Playing);
    EXPECT_FALSE(doc->isEnabled());
    showView(fakeView(1));
    doc->enable(true);
    EXPECT_FALSE(doc->isEnabled());
    EXPECT_EQ(doc->documentView(), nullptr);
}

TEST_F(FeatureFramework, NestedBroadcastIsIgnored)
{
    auto* a = registry.insert<DocFeature>();
    auto* b = registry.insert<LibFeature>();
    // Asks for another context from within the broadcast. The inner call is dropped, so both
    // features end with LibraryShown and the host is told of that one only.
    a->onContext = [&](int) { registry.setContext(Playing); };
    registry.setContext(LibraryShown);
    EXPECT_EQ(a->context(), LibraryShown);
    EXPECT_EQ(b->context(), LibraryShown);
    EXPECT_EQ(host.windowContexts, (std::vector<int>{LibraryShown}));
}

// A change of view within the same context detaches the old view and attaches the new one, with no
// context or enabled hook. The refresh is left to the timer and reaches each feature once.
TEST_F(FeatureFramework, SwitchingViewsReattachesAndRefreshesOnceLater)
{
    auto* doc = registry.insert<DocFeature>();
    auto* play = registry.insert<PlayFeature>();
    showView(fakeView(1));
    registry.changeActiveView(fakeView(1));
    // Lets the refresh from the first view fire before the counters are reset, so that it is not
    // counted with the second.
    settle();
    doc->calls.clear();
    doc->refreshes = 0;
    play->refreshes = 0;

    showView(fakeView(2));
    registry.changeActiveView(fakeView(2));
    EXPECT_EQ(doc->calls, (Calls{"detach1", "attach2"}));
    EXPECT_EQ(play->documentView(), fakeView(2));
    EXPECT_TRUE(registry.isRefreshPending());
    settle();
    EXPECT_EQ(doc->refreshes, 1);
    EXPECT_EQ(play->refreshes, 1);
}

// A view deleted while features follow it (a window torn down before its features) detaches
// them first, while its document still exists; a later view is followed as usual.
TEST_F(FeatureFramework, AViewDeletedWhileAttachedDetachesItsFeaturesFirst)
{
    auto* doc = registry.insert<DocFeature>();
    showView(fakeView(1));
    registry.changeActiveView(fakeView(1));
    doc->calls.clear();

    // Destroys the view while the feature is attached to it. Nothing else is called, so the
    // detach1 that follows comes from the deletion alone.
    views.erase(1);
    EXPECT_EQ(doc->calls, (Calls{"detach1"}));
    EXPECT_EQ(doc->documentView(), nullptr);

    // The list still holds the address of the deleted view; showView then replaces the active one
    // too.
    host.open.clear();
    showView(fakeView(2));
    registry.changeActiveView(fakeView(2));
    // The calls were not cleared after the deletion, so this also shows that view 1 is not
    // detached a second time.
    EXPECT_EQ(doc->calls, (Calls{"detach1", "attach2"}));
}

TEST_F(FeatureFramework, RefreshIsDebouncedAndImmediateCancelsTimer)
{
    auto* doc = registry.insert<DocFeature>();
    showView(fakeView(1));
    registry.changeActiveView(fakeView(1));
    settle();
    doc->refreshes = 0;

    // Twenty requests in a row share one timer and end in a single refresh.
    for (int i = 0; i < 20; ++i)
        registry.updateUi();
    EXPECT_EQ(doc->refreshes, 0);
    settle();
    EXPECT_EQ(doc->refreshes, 1);

    registry.updateUi();
    // Refreshes at once and takes the pending request with it: the count goes from 1 to 2, and no
    // timer is left that could make it 3.
    registry.updateUi(true);
    EXPECT_EQ(doc->refreshes, 2);
    EXPECT_FALSE(registry.isRefreshPending());

    // No active view (or one that is not open): nothing is refreshed.
    host.active = fakeView(9);
    registry.updateUi(true);
    host.active = nullptr;
    registry.updateUi(true);
    EXPECT_EQ(doc->refreshes, 2);
}

// Shows how an event is routed by the object it was sent to: a transport action, the active
// renderer or anything else.
TEST_F(FeatureFramework, EventBroadcast)
{
    auto* a = registry.insert<DocFeature>();
    auto* b = registry.insert<LibFeature>();
    QEvent key(QEvent::KeyPress);

    // Transport actions: swallowed without a view; otherwise handed to the keyboard feature,
    // which is never inserted.
    EXPECT_TRUE(registry.filterEvent(&host.transportAction, &key));
    showView(fakeView(1));
    registry.changeActiveView(fakeView(1));
    // The keyboard feature is looked up and found missing, so the event is not consumed, although
    // a view is now there.
    EXPECT_FALSE(registry.filterEvent(&host.transportAction, &key));
    EXPECT_EQ(registry.feature<KeyboardInputFeature>(), nullptr);

    // Renderer events go to the features in order, up to the first that consumes it.
    a->consume = true;
    EXPECT_TRUE(registry.filterEvent(&host.renderer, &key));
    // The first feature consumed the event, so the second has no filter entry at all.
    EXPECT_EQ(b->calls.end(), std::find(b->calls.begin(), b->calls.end(), "filter"));
    QObject other;
    // An object that is neither a transport action nor the renderer is not consumed, even though
    // the first feature would still consume whatever reached it.
    EXPECT_FALSE(registry.filterEvent(&other, &key));
}

// Pins the number and order of the standard features, the log line written for each and what
// lookups by class return. A feature added, removed or moved means changing the count and the
// positions here.
TEST_F(FeatureFramework, StandardFeaturesInOrderWithLogAndLookups)
{
    QStringList log;
    // Holds the length of the log when the second callback runs. The expected 1 shows that it runs
    // after the first feature and not again later, since a further call would overwrite the value.
    int afterFirstAt = -1;
    insertStandardFeatures(
        registry, [&](const QString& line) { log << line; },
        [&] { afterFirstAt = static_cast<int>(log.size()); });
    ASSERT_EQ(registry.count(), 24);
    ASSERT_EQ(log.size(), 24);
    EXPECT_EQ(afterFirstAt, 1);
    EXPECT_EQ(log.first(), QStringLiteral("[INSERTING FEATURE AntiStripFeature]"));
    EXPECT_EQ(log.at(14), QStringLiteral("[INSERTING FEATURE PianoKeyboardFeature]"));
    EXPECT_EQ(log.last(), QStringLiteral("[INSERTING FEATURE FeatureLogFeature]"));
    // Each log line has to carry the class name from the feature's own meta object, at the same
    // position in the list.
    const auto features = registry.features();
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(log.at(i), QStringLiteral("[INSERTING FEATURE %1]")
                                 .arg(QLatin1String(features.at(i)->metaObject()->className())));

    ASSERT_NE(registry.feature<TransportFeature>(), nullptr);
    EXPECT_EQ(registry.feature<TransportFeature>()->availability(), DocumentActive | Playing);
    // A class that was never inserted gives null and not some other feature.
    EXPECT_EQ(registry.feature<DocFeature>(), nullptr);

    // The library page with no document: only the features available there stay enabled.
    registry.setContext(DocumentActive);
    registry.setContext(LibraryShown);
    int enabled = 0;
    for (KillerFeature* f : registry.features())
        enabled += f->isEnabled() ? 1 : 0;
    // Every other standard feature is disabled while the library is shown, so a new one available
    // there raises this number.
    EXPECT_EQ(enabled, 3);
    EXPECT_TRUE(registry.feature<OpenFileFeature>()->isEnabled());

    // After the window closed, lookups yield null although the names remain.
    registry.clear();
    EXPECT_EQ(registry.feature<TransportFeature>(), nullptr);
}

} // namespace
