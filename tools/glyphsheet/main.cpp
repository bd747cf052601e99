/*
 * Turns the command line into one rendered sheet. The optional id range is cut out of the
 * arguments first, so that the rest can be read by position as output path, space size and fonts.
 * Wrong arguments end with status 2, a font that cannot be loaded or an image that cannot be
 * written with status 1.
 */
#include "glyphsheet.h"

#include "resources/renderer/musicfontglyphs.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    int first = 0;
    int last = MusicFontGlyphs::count - 1;
    const int rangeAt = int(args.indexOf(QStringLiteral("--ids")));
    if (rangeAt > 0) {
        // "10-36" splits into 10 and 36. A missing range gives an empty string that toInt()
        // refuses, and "-5-3" splits into three parts and is refused too.
        const QStringList bounds = args.value(rangeAt + 1).split(QLatin1Char('-'));
        bool okFirst = false;
        bool okLast = false;
        first = bounds.value(0).toInt(&okFirst);
        last = bounds.value(1).toInt(&okLast);
        if (bounds.size() != 2 || !okFirst || !okLast || first > last) {
            std::fprintf(stderr, "glyphsheet: --ids wants a range like 10-36\n");
            return 2;
        }
        args.remove(rangeAt, 2);
    }
    if (args.size() < 2) {
        std::fprintf(
            stderr, "usage: glyphsheet [--ids first-last] <out.png> [space size] [font.svg ...]\n");
        return 2;
    }
    bool ok = true;
    // Without a size argument ok keeps its true, so the default of 16 passes the check below.
    const int space = args.size() > 2 ? args[2].toInt(&ok) : 16;
    if (!ok || space < 4 || space > 200) {
        std::fprintf(stderr, "glyphsheet: the space size must be a number from 4 to 200\n");
        return 2;
    }
    QStringList fonts = args.mid(3);
    if (fonts.isEmpty())
        fonts = {QStringLiteral(":/renderer/resources/notes.svg"),
                 QStringLiteral(":/renderer/resources/notes_jazz.svg")};
    GlyphSheet sheet(space);
    sheet.setRange(first, last);
    for (const QString& font : fonts) {
        if (!sheet.addFont(font)) {
            std::fprintf(stderr, "glyphsheet: %s\n", qPrintable(sheet.error()));
            return 1;
        }
    }
    if (!sheet.render().save(args[1])) {
        std::fprintf(stderr, "glyphsheet: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
