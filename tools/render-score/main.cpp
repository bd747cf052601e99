// Renders the pages of a score file offscreen:
//
//   render-score SCORE OUTDIR [--zoom F] [--mode N] [--pages all|N|A-B] [--style FILE] [--pdf]
//                [--report]
//
// writes OUTDIR/page-001.png, page-002.png ... (or OUTDIR/score.pdf with --pdf). --report also
// prints where the room of the pages goes: per page its systems and the height they leave
// empty; per system its bars, its natural width against the content width, its height against
// the staves' own heights, and its bars' widths against the widths of their beats; per staff its
// place and extents. A file that
// cannot be read ends the tool with status 1 and one line on the standard error stream; bad
// arguments with status 2. The last line written on success is
// "pages=N notes=N load_ms=X layout_ms=Y paint_ms=Z". Other tools check that line: keep it.
// The zoom lies in 0.01..16 (an A4 page at 16 is about 12,700 x 18,000 pixels): pages are
// painted one at a time, each in strips of full rows written to its PNG file as they are
// painted, so that no page is held whole; the layout, so the page count, is the same at every
// zoom. A page of more than 256 million pixels (a long score in the horizontal screen mode) is
// drawn at the largest zoom that keeps it within, with a warning. A page that cannot be written
// ends the tool with status 1 and the line "render-score: cannot write page-NNN.png: REASON",
// leaving no partial file. What the import could not keep is printed on the standard error as
// "render-score: SCORE: warning: ...", a style template that was cut as
// "render-score: warning: Style file ...", and templates whose texts are cut once the score's
// fields fill them as "render-score: warning: header and footer texts were cut ...".

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "pngrowwriter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/kvpagetemplate.h"
#include "renderer/kvrenderer.h"
#include "renderer/layoutreport.h"
#include "scorefile.h"
#include "scorepages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr float MinZoom = 0.01f;
constexpr float MaxZoom = 16.0f;
// Memory for one strip of a page (a wider page gets fewer rows a strip), and the most rows.
// Every strip paints the whole page clipped to it, so a very wide page (a long score in the
// horizontal screen mode at a large zoom) is painted in fewer, larger strips.
constexpr qint64 StripBytes = 128 << 20;
constexpr int MaxStripRows = 512;
// The most pixels a page is drawn with (an A4 page at zoom 16 has about 230 million): a larger
// page (a long score in the horizontal screen mode) is drawn at the zoom that fits, so that
// painting and compressing a page stays within seconds.
constexpr qint64 MaxPagePixels = qint64(256) << 20;

struct Options
{
    QString score;
    QString outDir;
    float zoom = 1.0f;
    int mode = 0;
    QString pages = QStringLiteral("all");
    QString style;
    bool pdf = false;
    bool report = false;
};

int usage(const char* message)
{
    std::fprintf(stderr,
                 "render-score: %s\nusage: render-score SCORE OUTDIR [--zoom F] [--mode N] "
                 "[--pages all|N|A-B] [--style FILE] [--pdf] [--report]\n",
                 message);
    return 2;
}

std::optional<Options> parse(const QStringList& args, const char** error)
{
    Options options;
    QStringList positional;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (arg == QLatin1String("--pdf")) {
            options.pdf = true;
        } else if (arg == QLatin1String("--report")) {
            options.report = true;
        } else if (arg == QLatin1String("--zoom") && hasValue) {
            options.zoom = args[++i].toFloat(&ok);
            ok = ok && options.zoom >= MinZoom && options.zoom <= MaxZoom;
        } else if (arg == QLatin1String("--mode") && hasValue) {
            options.mode = args[++i].toInt(&ok);
            ok = ok && options.mode >= 0 && options.mode <= 3;
        } else if (arg == QLatin1String("--pages") && hasValue) {
            options.pages = args[++i];
        } else if (arg == QLatin1String("--style") && hasValue) {
            options.style = args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            ok = false;
        } else {
            positional.append(arg);
        }
        if (!ok) {
            *error = "bad option";
            return std::nullopt;
        }
    }
    if (positional.size() != 2) {
        *error = "SCORE and OUTDIR are needed";
        return std::nullopt;
    }
    options.score = positional[0];
    options.outDir = positional[1];
    return options;
}

// Pages first..last (0-based) of count chosen by "all", "N" or "A-B" (1-based); false when
// the text is malformed.
bool pageRange(const QString& text, int count, int& first, int& last)
{
    if (text == QLatin1String("all")) {
        first = 0;
        last = count - 1;
        return true;
    }
    const QStringList parts = text.split(QLatin1Char('-'));
    bool ok1 = false;
    bool ok2 = true;
    first = parts.value(0).toInt(&ok1) - 1;
    last = parts.size() == 2 ? parts[1].toInt(&ok2) - 1 : first;
    if (!ok1 || !ok2 || parts.size() > 2 || first < 0 || last < first)
        return false;
    last = std::min(last, count - 1);
    return true;
}

int noteCount(const kv::Score& score)
{
    int notes = 0;
    const kv::ScoreModel* model = score.modelPrivate();
    for (int t = 0; t < model->trackCount(); ++t) {
        const kv::Track* track = model->track(t);
        for (int s = 0; s < track->staffCount(); ++s) {
            for (int b = 0; b < track->barCount(); ++b) {
                const kv::Bar* bar = track->bar(b, s);
                for (int v = 0; bar && v < bar->voiceCount(); ++v) {
                    const kv::Voice* voice = bar->voice(v);
                    for (int i = 0; voice && i < voice->beatCount(); ++i)
                        notes += voice->beat(i)->noteCount();
                }
            }
        }
    }
    return notes;
}

// Where the room of the pages goes, one line per page and per system on the standard output.
void printReport(const LayoutReport& report)
{
    for (int p = 0; p < int(report.pages.size()); ++p) {
        const LayoutReport::Page& page = report.pages[size_t(p)];
        // Systems may stand closer than their heights: the room down to the last one's ink.
        int used = 0;
        for (const LayoutReport::System& system : page.systems)
            used = std::max(used, system.inkBottom);
        std::printf("page %d: systems %d content_h=%d used_h=%d empty=%.0f%%\n", p + 1,
                    int(page.systems.size()), page.contentHeight, used,
                    100.0 * (page.contentHeight - used) / std::max(1, page.contentHeight));
        int number = page.firstSystem;
        for (const LayoutReport::System& system : page.systems) {
            int lines = 0;
            int above = 0;
            int below = 0;
            int staves = 0;
            for (const LayoutReport::Staff& staff : system.staves) {
                lines += staff.linesHeight;
                above += staff.bandsAbove;
                below += staff.bandsBelow;
                staves += staff.height;
            }
            std::printf("  system %d: bars %d-%d (%d) staves %d-%d natural_w=%d content_w=%d "
                        "beats_w=%d h=%d lines_h=%d staff_h=%d bands_above=%d bands_below=%d\n",
                        ++number, system.firstBar + 1, system.lastBar + 1,
                        system.lastBar - system.firstBar + 1, system.firstStaff + 1,
                        system.lastStaff + 1, system.naturalWidth, page.contentWidth,
                        system.beatsWidth, system.height, lines, staves, above, below);
            for (int i = 0; i < int(system.staves.size()); ++i) {
                const LayoutReport::Staff& staff = system.staves[size_t(i)];
                std::printf("    staff %d: origin_y=%d top=%d height=%d lines_h=%d content_top=%d "
                            "bands_above=%d bands_below=%d\n",
                            system.firstStaff + i + 1, staff.originY, staff.top, staff.height,
                            staff.linesHeight, staff.contentTop, staff.bandsAbove,
                            staff.bandsBelow);
                // The band rows of each side: where they stand, how high they are, what they
                // hold (band kinds) and in how many bars.
                for (const auto& [rows, side] :
                     {std::pair{&staff.rowsAbove, "above"}, std::pair{&staff.rowsBelow, "below"}}) {
                    for (const LayoutReport::BandRow& row : *rows) {
                        std::string text = "y=" + std::to_string(row.y) +
                                           " h=" + std::to_string(row.height) + " kinds";
                        for (const LayoutReport::BandUse& use : row.kinds)
                            text += " " + std::to_string(use.kind) + "(" +
                                    std::to_string(use.bars) + " bars)";
                        std::printf("      %s row %d: %s\n", side, row.row, text.c_str());
                    }
                }
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The arguments are the tool's own: QApplication would take "--style FILE" as a widget
    // style and drop it, so it sees the program name only.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const char* error = nullptr;
    const std::optional<Options> options = parse(args, &error);
    if (!options)
        return usage(error);

    QElapsedTimer timer;
    timer.start();
    QString loadError;
    const std::unique_ptr<kv::Score> loaded = readScoreFile(options->score, &loadError);
    if (!loaded) {
        std::fprintf(stderr, "render-score: cannot read %s: %s\n", qPrintable(options->score),
                     qPrintable(loadError));
        return 1;
    }
    kv::Score& score = *loaded;
    const qint64 loadMs = timer.restart();
    for (const std::string& warning : score.loadWarnings())
        std::fprintf(stderr, "render-score: %s: warning: %s\n", qPrintable(options->score),
                     warning.c_str());

    std::unique_ptr<KVRendererStylesheet> stylesheet;
    if (!options->style.isEmpty()) {
        QString styleError;
        QString styleWarning;
        stylesheet = KVRendererStylesheet::load(options->style, &styleError, &styleWarning);
        if (!stylesheet) {
            std::fprintf(stderr, "render-score: %s\n", qPrintable(styleError));
            return 1;
        }
        if (!styleWarning.isEmpty())
            std::fprintf(stderr, "render-score: warning: %s\n", qPrintable(styleWarning));
    } else {
        stylesheet = std::make_unique<KVRendererStylesheet>();
    }
    if (const QStringList cut = KVPageTemplate::cutTemplates(*stylesheet, score); !cut.isEmpty())
        std::fprintf(stderr,
                     "render-score: warning: header and footer texts were cut to their first %d "
                     "characters with the score's texts: %s\n",
                     int(KVStyleCatalogue::MaxTemplateLength),
                     qPrintable(cut.join(QStringLiteral(", "))));
    if (!QDir().mkpath(options->outDir)) {
        std::fprintf(stderr, "render-score: cannot create %s\n", qPrintable(options->outDir));
        return 1;
    }

    timer.restart();
    std::optional<ScorePages> pages;
    pages.emplace(score, stylesheet.get(), DisplayMode(options->mode), options->zoom);
    const qint64 layoutMs = timer.restart();

    if (options->report)
        printReport(pages->renderer().layoutReport());
    int first = 0;
    int last = 0;
    if (!pageRange(options->pages, pages->pageCount(), first, last))
        return usage("bad page range");
    if (!options->pdf) {
        qint64 largest = 0;
        int largestPage = first;
        for (int p = first; p <= last; ++p) {
            const QSize size = pages->pageSize(p);
            if (qint64(size.width()) * size.height() > largest) {
                largest = qint64(size.width()) * size.height();
                largestPage = p;
            }
        }
        if (largest > MaxPagePixels) {
            const QSize size = pages->pageSize(largestPage);
            const float zoom = std::max(
                MinZoom,
                std::floor(options->zoom *
                           float(std::sqrt(double(MaxPagePixels) / double(largest))) * 100.0f) /
                    100.0f);
            std::fprintf(stderr,
                         "render-score: warning: at zoom %g page %d would have %d x %d pixels; "
                         "the pages are drawn at zoom %g\n",
                         double(options->zoom), largestPage + 1, size.width(), size.height(),
                         double(zoom));
            pages.reset();
            pages.emplace(score, stylesheet.get(), DisplayMode(options->mode), zoom);
            if (!pageRange(options->pages, pages->pageCount(), first, last))
                return usage("bad page range");
        }
    }
    int written = 0;
    if (options->pdf) {
        // Printed as the program prints: the page range of a PDF printer.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(options->outDir).filePath(QStringLiteral("score.pdf")));
        const QSize page = pages->renderer().pageRect(0).size();
        printer.setPageSize(QPageSize(QSizeF(page) * 25.4 / 96.0, QPageSize::Millimeter));
        printer.setFromTo(first + 1, last + 1);
        if (!pages->print(&printer)) {
            std::fprintf(stderr, "render-score: cannot write score.pdf\n");
            return 1;
        }
        written = last - first + 1;
    } else {
        for (int p = first; p <= last; ++p) {
            const QString name = QStringLiteral("page-%1.png").arg(p + 1, 3, 10, QLatin1Char('0'));
            const QSize size = pages->pageSize(p);
            const int rows = int(std::clamp(StripBytes / (4 * qint64(std::max(1, size.width()))),
                                            qint64(1), qint64(MaxStripRows)));
            PngRowWriter png;
            const bool saved =
                png.open(QDir(options->outDir).filePath(name), size.width(), size.height()) &&
                pages->paintPageInStrips(
                    p, rows, [&png](const QImage& strip, int) { return png.writeRows(strip); }) &&
                png.finish();
            if (!saved) {
                std::fprintf(stderr, "render-score: cannot write %s: %s\n", qPrintable(name),
                             qPrintable(png.errorString()));
                return 1;
            }
            ++written;
        }
    }
    const qint64 paintMs = timer.elapsed();
    pages.reset();
    std::printf("pages=%d notes=%d load_ms=%lld layout_ms=%lld paint_ms=%lld\n", written,
                noteCount(score), static_cast<long long>(loadMs), static_cast<long long>(layoutMs),
                static_cast<long long>(paintMs));
    return 0;
}
