/*
 * Checks that the renderer's fonts and images are compiled into the executable and can be used
 * through their resource paths. One test opens every path, one decodes the images and compares
 * their sizes with the room they have on screen, and one registers the text font and asks Qt which
 * family it got.
 */
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Linking resources_renderer is all it takes: no initialisation call is made here.
TEST(RendererResources, EveryPathResolvesInALinkingExecutable)
{
    const char* const paths[] = {":/renderer/resources/notes.svg",
                                 ":/renderer/resources/notes_jazz.svg",
                                 ":/renderer/resources/Korvalin 6 Jazz.ttf",
                                 ":/renderer/resources/more.png",
                                 ":/renderer/resources/less.png",
                                 ":/renderer/resources/zero.png",
                                 ":/renderer/resources/pull.png",
                                 ":/renderer/egg.png",
                                 ":/icons/lock-off.png",
                                 ":/icons/lock-on.png"};
    for (const char* path : paths) {
        QFile file(QString::fromUtf8(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        EXPECT_GT(file.size(), 0) << path;
    }
}

TEST(RendererResources, ImagesLoadWithTheirIntendedSizes)
{
    struct Case
    {
        // With exact set the two sizes must be met precisely, otherwise they are upper limits.
        const char* path;
        int maxWidth;
        int maxHeight;
        bool exact;
    };
    // The three bar-width buttons are stacked 10 pixels apart, so they stay within 10 x 10;
    // the lock icons fill a 16 x 16 button.
    const Case cases[] = {
        {":/renderer/resources/more.png", 10, 10, false},
        {":/renderer/resources/less.png", 10, 10, false},
        {":/renderer/resources/zero.png", 10, 10, false},
        {":/renderer/resources/pull.png", 16, 16, false},
        {":/renderer/egg.png", 1024, 1024, false},
        {":/icons/lock-off.png", 16, 16, true},
        {":/icons/lock-on.png", 16, 16, true},
    };
    for (const Case& c : cases) {
        const QImage image(QString::fromUtf8(c.path));
        // A null image has size 0 x 0 and would pass the upper limits below, so it has to be ruled
        // out first.
        ASSERT_FALSE(image.isNull()) << c.path;
        EXPECT_TRUE(image.hasAlphaChannel()) << c.path;
        if (c.exact) {
            EXPECT_EQ(image.size(), QSize(c.maxWidth, c.maxHeight)) << c.path;
        } else {
            EXPECT_LE(image.width(), c.maxWidth) << c.path;
            EXPECT_LE(image.height(), c.maxHeight) << c.path;
        }
    }
    // Compares the pixels, so the same picture stored under both names fails.
    EXPECT_NE(QImage(":/icons/lock-off.png"), QImage(":/icons/lock-on.png"));
}

TEST(RendererResources, JazzFontRegistersUnderItsOwnFamily)
{
    QFile file(":/renderer/resources/Korvalin 6 Jazz.ttf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Returns -1 if the data is not a usable font, and otherwise the id needed to query and remove
    // it.
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    ASSERT_NE(id, -1);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{"Korvalin 6 Jazz"});
    // QFontInfo describes the font that is really used. If the family were not found, Qt would
    // substitute another and the names would differ.
    const QFontInfo info(QFont(QStringLiteral("Korvalin 6 Jazz"), 12));
    EXPECT_EQ(info.family(), QStringLiteral("Korvalin 6 Jazz"));
    // The registration holds for the whole application, so it is undone for tests that run later
    // in this process.
    QFontDatabase::removeApplicationFont(id);
}

} // namespace
