// score-dump [--kvx OUT.kvx] FILE
// Imports FILE (any format the core reads) and prints the canonical dump of its model. With
// --kvx the score is also written as a native container with every side entry. What the import
// could not keep is printed on the standard error, one warning line per kind of loss.

#include "document/layoutconfigurationentry.h"
#include "document/nativecontainerwriter.h"
#include "document/partconfigurationentry.h"
#include "document/scoreviewsettings.h"
#include "document/standardscoreviews.h"
#include "filesystem/filehandle.h"
#include "kv/core.h"
#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoredump.h"
#include "kv/scoreserializer.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "scorefile.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// The container a document view would save: the score, "misc.xml" and one view's entries with
// the default stylesheet, the standard score views and the full score shown at 100 %.
void writeContainer(kv::Score& score, const QString& path)
{
    StandardScoreViews::create(score);
    const KVRendererStylesheet stylesheet;
    const PartConfiguration parts = ScoreViewSettings::partConfiguration(score.views(), 0);
    LayoutConfiguration layout;
    layout.zoomIndex = 4;
    layout.displayMode = LayoutConfiguration::PageOneColumn;
    layout.visibility = ScoreViewSettings::visibility(score.views());
    StandardScoreViews::deleteAll(score);

    NativeContainerWriter::Content content;
    content.writeScore = [&score](filesystem::FileHandle& handle) {
        const QByteArray xml = kv::ScoreSerializer::write(score);
        return handle.write(xml) == xml.size();
    };
    content.preferredTrackCount = score.trackCount();
    content.views = {{&stylesheet, &parts, &layout}};
    QString error;
    if (!NativeContainerWriter::save(path, content, &error))
        throw std::runtime_error(error.toStdString());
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
    QString error;
    const std::unique_ptr<kv::Score> score = readScoreFile(input, &error);
    if (!score) {
        std::fprintf(stderr, "score-dump: %s: %s\n", qPrintable(input), qPrintable(error));
        return 1;
    }
    try {
        if (!kvx.isEmpty())
            writeContainer(*score, kvx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "score-dump: %s: %s\n", qPrintable(kvx), e.what());
        return 1;
    }
    // What the import could not keep goes beside the dump, so that the dump stays canonical.
    for (const std::string& warning : score->loadWarnings())
        std::fprintf(stderr, "score-dump: %s: warning: %s\n", qPrintable(input), warning.c_str());
    const std::string dump = kv::dumpScore(*score);
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    return 0;
}
