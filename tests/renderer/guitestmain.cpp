#include <QGuiApplication>

#include <gtest/gtest.h>

// Painting tests need fonts and pixmaps, which need a GUI application (offscreen in CTest).
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
