// score-dump [--kvx OUT.kvx] FILE
// Imports FILE (any format the core reads) and prints the canonical dump of its model. With
// --kvx the score is also written as a native container with its "misc.xml" side entry.

#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "kv/core.h"
#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoredump.h"
#include "kv/scoreio.h"
#include "kv/scoreserializer.h"

#include <QFile>

#include <cstdio>
#include <string>

namespace {

void writeContainer(const kv::Score& score, const QString& path)
{
    filesystem::ContainerFileSystem container(path, filesystem::FileSystem::Write);
    const auto writeEntry = [&](const QString& name, const QByteArray& bytes) {
        filesystem::FileHandle* entry = nullptr;
        if (!container.open(name, &entry, filesystem::FileSystem::Write) || !entry)
            throw std::runtime_error("cannot create " + name.toStdString());
        entry->write(bytes);
        container.close(entry);
    };
    writeEntry("/score.kvif", kv::ScoreSerializer::write(score));
    writeEntry("/misc.xml", QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MISC>\n"
                                       "\t<TracksView>\n\t\t<PreferredTrackCount>") +
                                QByteArray::number(score.trackCount()) +
                                "</PreferredTrackCount>\n\t</TracksView>\n</MISC>\n");
    container.save();
}

} // namespace

int main(int argc, char** argv)
{
    QString kvx;
    QString input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--kvx" && i + 1 < argc)
            kvx = QString::fromLocal8Bit(argv[++i]);
        else
            input = QString::fromLocal8Bit(argv[i]);
    }
    if (input.isEmpty()) {
        std::fprintf(stderr, "usage: score-dump [--kvx OUT.kvx] FILE\n");
        return 2;
    }
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "score-dump: cannot open %s\n", qPrintable(input));
        return 1;
    }
    filesystem::MemoryStream stream(file.readAll(), false);
    kv::registerScoreImporters();
    kv::Score score;
    try {
        score.load(stream);
        if (!kvx.isEmpty())
            writeContainer(score, kvx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "score-dump: %s: %s\n", qPrintable(input), e.what());
        return 1;
    }
    const std::string dump = kv::dumpScore(score);
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    return 0;
}
