// Renders the window's compiled-in pictures and jingle into the resources folder.
//
//   plenora-skingen <resources folder>          write everything below the folder
//   plenora-skingen --sheet <file.png> [width [zoom [max side [path filter]]]]
//                                               write a contact sheet of the pictures
//   plenora-skingen --preview <file.png>        write a mock-up of the window's strips

#include "skingenerator.h"
#include "skinpreview.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() >= 2 && args[0] == QLatin1String("--sheet")) {
            const int width = args.size() >= 3 ? args[2].toInt() : 1400;
            const int zoom = args.size() >= 4 ? args[3].toInt() : 1;
            const int maxSide = args.size() >= 5 ? args[4].toInt() : 0;
            const QString filter = args.value(5);
            const QImage sheet = SkinGenerator::contactSheet(SkinGenerator::generate(), width, zoom,
                                                             maxSide, filter);
            if (!sheet.save(args[1]))
                throw std::runtime_error("cannot write " + args[1].toStdString());
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("--preview")) {
            if (!SkinPreview::render(SkinGenerator::generate()).save(args[1]))
                throw std::runtime_error("cannot write " + args[1].toStdString());
            return 0;
        }
        if (args.size() != 1) {
            std::fprintf(stderr, "usage: plenora-skingen <resources folder> | --sheet <file>\n");
            return 2;
        }
        const QStringList written = SkinGenerator::write(SkinGenerator::generate(), args[0]);
        std::printf("%lld files written below %s\n", static_cast<long long>(written.size()),
                    qPrintable(args[0]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plenora-skingen: %s\n", error.what());
        return 1;
    }
    return 0;
}
