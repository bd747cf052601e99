// The library page of a started window with the web engine available: the window comes up with
// the page's waiting state and no engine; the library view is made only once that state has
// been painted, renders under it, opens a library link that came before it, and takes the
// waiting state's place when its first page has loaded. A view that cannot be made leaves its
// reason on the page.

#include "features/plenorafeature.h"
#include "isolatedenvironment.h"
#include "libraryserver.h"
#include "online/libraryviewloader.h"
#include "online/plenoraview.h"
#include "widgets/libraryloadingpage.h"
#include "widgets/scriptedmessagepresenter.h"
#include "windowtesthelper.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

LibraryPane* makeLinkedView(LibraryHost* host, QWidget* parent)
{
    return new PlenoraView(host, parent);
}

bool waitFor(const std::function<bool()>& condition, int ms = 30000)
{
    return QTest::qWaitFor(condition, ms);
}

TEST(LibraryPageTest, TheWindowComesFirstAndTheViewAfterTheWaitingStateWasPainted)
{
    LibraryServer server;
    ASSERT_TRUE(server.listen());
    const QByteArray site = server.baseUrl().toString().toUtf8();
    qputenv("PLENORA_LIBRARY_SITE", site);
    qputenv("PLENORA_REDIRECT_SERVER", site);

    auto window = makeStartedWindow();
    auto* library = window->feature<PlenoraFeature>();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(window->currentPage(), library->libraryPage());
    QPointer<LibraryLoadingPage> waiting = library->loadingPage();
    ASSERT_NE(waiting, nullptr);

    // Showing the page and handling events before anything is painted start no engine; a
    // library link arriving now is kept for the view.
    library->openWeblink(QStringLiteral("42"));
    QCoreApplication::processEvents();
    EXPECT_EQ(library->libraryView(), nullptr);
    EXPECT_FALSE(waiting->wasPainted());

    bool viewBeforePaint = true;
    QObject::connect(waiting, &LibraryLoadingPage::firstPainted, waiting,
                     [&] { viewBeforePaint = library->libraryView() != nullptr; });
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(waitFor([&] { return library->libraryView() != nullptr; }));
    EXPECT_FALSE(viewBeforePaint) << "the engine started before the waiting state was painted";
    auto* view = qobject_cast<PlenoraView*>(library->libraryView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), library->libraryPage());

    // Until its first page is there the view renders under the waiting state, which then goes.
    if (waiting) {
        EXPECT_TRUE(view->isVisible());
        EXPECT_GT(view->parentWidget()->children().indexOf(waiting),
                  view->parentWidget()->children().indexOf(view))
            << "the waiting state stays on top";
    }
    ASSERT_TRUE(waitFor([&] { return waiting.isNull(); }));
    EXPECT_EQ(library->loadingPage(), nullptr);
    EXPECT_TRUE(view->isVisible());
    auto* stack = qobject_cast<QStackedLayout*>(library->libraryPage()->layout());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget(), view);

    // The link given before the view existed enters the library on that score's page.
    ASSERT_TRUE(waitFor([&] {
        for (const LibraryServer::Request& request : server.requests())
            if (request.method == "POST" && request.body.contains("open_kvx_id") &&
                request.body.contains("42"))
                return true;
        return false;
    }));

    // The view takes clicks while a score loads: what it asks to open waits its turn.
    window->setContext(LibraryShown);
    window->setContext(Loading);
    EXPECT_TRUE(view->isEnabled());
    window->setContext(LibraryShown);
    EXPECT_TRUE(view->isEnabled());
}

TEST(LibraryPageTest, AViewThatCannotBeMadeLeavesItsReasonOnThePage)
{
    // The program's way, with a module file that is not there.
    LibraryViewLoader::setFactory(nullptr);
    LibraryViewLoader::setModuleFile(QStringLiteral("/nonexistent/plenora-libraryview.so"));
    auto window = makeStartedWindow();
    auto* library = window->feature<PlenoraFeature>();
    ASSERT_NE(library, nullptr);
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QLabel* notice = nullptr;
    ASSERT_TRUE(waitFor([&] {
        notice = library->libraryPage()->findChild<QLabel*>(QStringLiteral("libraryError"));
        return notice && notice->isVisible();
    }));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("plenora-libraryview.so")))
        << notice->text().toStdString();
    EXPECT_EQ(library->libraryView(), nullptr);
    EXPECT_TRUE(waitFor([&] { return library->loadingPage() == nullptr; }));
    // The rest of the window goes on: the documents page comes back.
    window->setContext(DocumentActive);
    EXPECT_EQ(window->currentPage(), window->documentsPage());
    LibraryViewLoader::setModuleFile(QString());
    LibraryViewLoader::setFactory(makeLinkedView);
}

} // namespace

int main(int argc, char** argv)
{
    IsolatedEnvironment env;
    env.apply();
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The web engine linked into this test needs shared contexts before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The view linked into the test stands in for the program's module.
    LibraryViewLoader::setFactory(makeLinkedView);
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
