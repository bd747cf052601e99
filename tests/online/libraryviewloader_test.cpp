// The library view's loader: a factory linked into the program is used as it is; the module is
// loaded only when its file is there, after the OpenGL context it needs, and every way of not
// getting a view leaves a reason and no view.

#include "online/librarypane.h"
#include "online/libraryviewloader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StubPane : public LibraryPane
{
public:
    using LibraryPane::LibraryPane;
    QUrl pageUrl() const override { return {}; }
    void openScorePage(const QString&) override {}
    bool fetchLibraryScore(int) override { return false; }
    void goSearch(const QString&) override {}
    void reload() override {}
    void audioPreviewStop(const QString&) override {}
};

class LibraryViewLoaderTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        LibraryViewLoader::setFactory(nullptr);
        LibraryViewLoader::setModuleFile(QString());
    }
};

TEST_F(LibraryViewLoaderTest, AFactoryLinkedIntoTheProgramMakesTheView)
{
    LibraryViewLoader::setFactory(
        [](LibraryHost*, QWidget* parent) -> LibraryPane* { return new StubPane(parent); });
    EXPECT_TRUE(LibraryViewLoader::isAvailable());
    QWidget parent;
    QString error;
    LibraryPane* view = LibraryViewLoader::makeView(nullptr, &parent, &error);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &parent);
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(LibraryViewLoaderTest, WithoutAViewEachFailureSaysWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notAModule = folder.filePath(QStringLiteral("plenora-libraryview.so"));
    QFile text(notAModule);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a shared object\n");
    text.close();

    struct Case
    {
        const char* name;
        QString moduleFile;
        bool available;
        QString errorPart;
    };
    const Case cases[] = {
        {"nothing given", QString(), false, QStringLiteral("not part of this program")},
        {"module file missing", folder.filePath(QStringLiteral("gone.so")), true,
         QStringLiteral("gone.so")},
        // Headless (offscreen) there is no OpenGL, which the web engine needs; with OpenGL the
        // loader's own message about the file would be given.
        {"not a module", notAModule, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryViewLoader::setModuleFile(c.moduleFile);
        EXPECT_EQ(LibraryViewLoader::isAvailable(), c.available);
        QWidget parent;
        QString error;
        EXPECT_EQ(LibraryViewLoader::makeView(nullptr, &parent, &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
        if (!c.errorPart.isEmpty()) {
            EXPECT_TRUE(error.contains(c.errorPart)) << error.toStdString();
        }
        EXPECT_TRUE(parent.children().isEmpty());
    }
}

} // namespace
