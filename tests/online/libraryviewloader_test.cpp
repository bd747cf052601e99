// The library view's loader: a factory linked into the program is used as it is; the module is
// loaded only when its file is there, after the OpenGL context it needs, and every way of not
// getting a view leaves a reason and no view.

#include "online/librarypane.h"
#include "online/libraryviewloader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// QtGui's global share context (see libraryviewloader.cpp).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();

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

// A module that loads but gives no view says which of the two went wrong, never an empty or
// "unknown" reason; so does a factory that makes none.
TEST_F(LibraryViewLoaderTest, AModuleThatMakesNoViewSaysWhy)
{
    // Headless there is no OpenGL: a context that is never made stands in for the shared one,
    // which the loader only looks for.
    if (!qt_gl_global_share_context())
        qt_gl_set_global_share_context(new QOpenGLContext(qApp));
    struct Case
    {
        const char* name;
        QString moduleFile;
        QString error;
    };
    const QString noEntry = QStringLiteral(PLENORA_STUB_NO_ENTRY);
    const QString nullEntry = QStringLiteral(PLENORA_STUB_NULL_ENTRY);
    const Case cases[] = {
        {"no entry point", noEntry,
         QStringLiteral("The module \"%1\" has no entry point plenoraMakeLibraryView.")
             .arg(noEntry)},
        {"entry point returns nothing", nullEntry,
         QStringLiteral("The entry point plenoraMakeLibraryView of the module \"%1\" returned "
                        "nothing.")
             .arg(nullEntry)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryViewLoader::setModuleFile(c.moduleFile);
        QWidget parent;
        QString error;
        EXPECT_EQ(LibraryViewLoader::makeView(nullptr, &parent, &error), nullptr);
        EXPECT_EQ(error, c.error);
    }

    LibraryViewLoader::setFactory([](LibraryHost*, QWidget*) -> LibraryPane* { return nullptr; });
    QString error;
    EXPECT_EQ(LibraryViewLoader::makeView(nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("The library view's maker returned nothing."));
}

// A module cut short, as a damaged install leaves it, is refused with a message before the
// system's loader maps it: the loader would map the missing part all the same, and the first
// read of it would kill the program. Each cut of a module is refused, the whole file is not.
TEST_F(LibraryViewLoaderTest, AModuleCutShortIsRefusedAsDamaged)
{
    if (!qt_gl_global_share_context())
        qt_gl_set_global_share_context(new QOpenGLContext(qApp));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };
    const QByteArray stub = bytesOf(QStringLiteral(PLENORA_STUB_NO_ENTRY));
    const QByteArray view = bytesOf(QStringLiteral(PLENORA_LIBRARY_VIEW_MODULE));
    ASSERT_GT(stub.size(), 4096);
    ASSERT_GT(view.size(), 100000);
    const struct
    {
        const char* label;
        const QByteArray& module;
        qsizetype cut;
    } cuts[] = {
        {"in the ELF header", stub, 40},
        {"in the program headers", stub, 100},
        {"a third", stub, stub.size() / 3},
        {"a half", stub, stub.size() / 2},
        {"the last byte missing", stub, stub.size() - 1},
        {"the library view at 100 kB", view, 100000},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.label);
        const QString path = folder.filePath(QStringLiteral("plenora-libraryview.so"));
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(copy.write(c.module.left(c.cut)), c.cut);
        copy.close();
        LibraryViewLoader::setModuleFile(path);
        QWidget parent;
        QString error;
        EXPECT_EQ(LibraryViewLoader::makeView(nullptr, &parent, &error), nullptr);
        EXPECT_TRUE(error.startsWith(QStringLiteral("The module \"%1\" is damaged: it is %2 bytes "
                                                    "long")
                                         .arg(path)
                                         .arg(c.cut)))
            << error.toStdString();
    }
    // Whole, it gets to the loader.
    const QString whole = folder.filePath(QStringLiteral("whole.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PLENORA_STUB_NO_ENTRY), whole));
    LibraryViewLoader::setModuleFile(whole);
    QString error;
    EXPECT_EQ(LibraryViewLoader::makeView(nullptr, nullptr, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("has no entry point"))) << error.toStdString();
}

} // namespace
