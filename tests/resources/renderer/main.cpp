#include <QGuiApplication>

#include <gtest/gtest.h>

// The font database and the SVG renderer need a GUI application.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
