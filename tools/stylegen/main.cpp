// Writes the built-in style files from the style-key catalogue and the built-in style tables.
//
//   stylegen <folder>          write every built-in style file into folder
//   stylegen --check <folder>  exit with 1 when a file in folder differs from what would be written

#include "stylegen/builtinstyles.h"
#include "stylegen/stylefilewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool check = !args.isEmpty() && args.first() == QLatin1String("--check");
    if (check)
        args.removeFirst();
    if (args.size() != 1) {
        print(stderr, QStringLiteral("usage: stylegen [--check] <folder>"));
        return 2;
    }
    const QDir folder(args.first());
    if (!folder.exists()) {
        print(stderr, QStringLiteral("stylegen: no folder %1").arg(folder.path()));
        return 2;
    }

    int result = 0;
    for (const BuiltinStyle& style : BuiltinStyles::all()) {
        QString error;
        const QByteArray text = StyleFileWriter::write(style, &error);
        if (text.isEmpty()) {
            print(stderr, QStringLiteral("stylegen: %1").arg(error));
            return 1;
        }
        const QString path = folder.filePath(style.fileName);
        if (check) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != text) {
                print(stderr, QStringLiteral("stylegen: %1 is out of date").arg(path));
                result = 1;
            }
            continue;
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            print(stderr,
                  QStringLiteral("stylegen: cannot write %1: %2").arg(path, file.errorString()));
            return 1;
        }
        print(stdout, QStringLiteral("wrote %1").arg(path));
    }
    return result;
}
