// Every score of the test corpora read and painted the way render-score does, page by page:
// no crash, no hang (the test's time limit) and no warning from the layout or the painting.
// Skipped when the corpora are absent (PLENORA_CORPUS_DIR unset or missing).

#include "kv/score.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "scorefile.h"
#include "scorepages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <iterator>

#include <unistd.h>

namespace {

QStringList g_messages;

void keepMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug lines are the renderer's own trace, except the ones it marks as critical.
    if ((type != QtDebugMsg && type != QtInfoMsg) || message.contains(QLatin1String("CRITICAL")))
        g_messages << message;
}

// Qt's warnings, and every line written to the standard output or error streams (the
// renderer's own warnings go there) while it lives, except the layout's timing line.
class MessageCapture
{
public:
    MessageCapture() : m_previous(qInstallMessageHandler(keepMessage))
    {
        g_messages.clear();
        std::cout.flush();
        std::fflush(stdout);
        std::fflush(stderr);
        m_file = std::tmpfile();
        if (m_file) {
            m_out = dup(1);
            m_err = dup(2);
            dup2(fileno(m_file), 1);
            dup2(fileno(m_file), 2);
        }
    }
    ~MessageCapture() { stop(); }

    QStringList messages()
    {
        stop();
        QStringList all = g_messages;
        for (const QString& line : QString::fromUtf8(m_text).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty() &&
                !line.startsWith(QLatin1String("[RENDERER] UpdateAll")))
                all << line;
        }
        return all;
    }

private:
    void stop()
    {
        if (m_previous) {
            qInstallMessageHandler(m_previous);
            m_previous = nullptr;
        }
        if (!m_file)
            return;
        std::cout.flush();
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_out, 1);
        dup2(m_err, 2);
        close(m_out);
        close(m_err);
        std::rewind(m_file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            m_text.append(buffer, qsizetype(n));
        std::fclose(m_file);
        m_file = nullptr;
    }

    QtMessageHandler m_previous;
    std::FILE* m_file = nullptr;
    int m_out = -1;
    int m_err = -1;
    QByteArray m_text;
};

QStringList corpusFiles()
{
    QStringList files;
    const QString root = qEnvironmentVariable("PLENORA_CORPUS_DIR");
    if (root.isEmpty() || !QDir(root).exists())
        return files;
    for (const QString& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir dir(root + "/" + folder);
        for (const QString& name : dir.entryList({"*.xml", "*.mxl", "*.musicxml"}, QDir::Files))
            files << dir.filePath(name);
    }
    return files;
}

} // namespace

TEST(CorpusWalk, EveryFilePaintsEveryPageWithoutAWarning)
{
    const QStringList files = corpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus";
    const DisplayMode modes[] = {PageDisplay, ParchmentDisplay, HorizontalScreenDisplay,
                                 VerticalScreenDisplay};
    QElapsedTimer total;
    total.start();
    qint64 slowestMs = -1;
    qint64 firstMs = 0;
    QString slowest;
    int rendered = 0;
    int pages = 0;
    QStringList unreadable;
    qint64 modeMs[std::size(modes)] = {};
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        std::unique_ptr<kv::Score> score;
        {
            // Reading, and what the importers say about a file, are their own tests' business;
            // the walk paints what loads.
            MessageCapture loading;
            score = readScoreFile(path, &error);
        }
        if (!score) {
            unreadable << QFileInfo(path).fileName() + ": " + error;
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        for (size_t m = 0; m < std::size(modes); ++m) {
            const DisplayMode mode = modes[m];
            QElapsedTimer modeTimer;
            modeTimer.start();
            KVRendererStylesheet stylesheet;
            int count = 0;
            int blank = 0;
            MessageCapture capture;
            {
                ScorePages shown(*score, &stylesheet, mode, 1.0f);
                count = shown.pageCount();
                for (int page = 0; page < count; ++page)
                    blank += shown.paintPage(page).isNull() ? 1 : 0;
            }
            const QStringList messages = capture.messages();
            EXPECT_GE(count, 1) << "mode " << mode;
            EXPECT_EQ(blank, 0) << "mode " << mode << ": pages without an image";
            EXPECT_TRUE(messages.isEmpty()) << "mode " << mode << ":\n"
                                            << messages.join(QLatin1Char('\n')).toStdString();
            pages += count;
            modeMs[m] += modeTimer.elapsed();
        }
        const qint64 ms = timer.elapsed();
        // The first file also pays for loading the fonts and glyphs.
        if (rendered == 0) {
            firstMs = ms;
        } else if (ms > slowestMs) {
            slowestMs = ms;
            slowest = path;
        }
        ++rendered;
    }
    std::printf("corpus walk: %d files painted (%d pages, %d display modes) in %lld ms, slowest "
                "%s (%lld ms), the first with the fonts' loading %lld ms; %d not readable\n",
                rendered, pages, int(std::size(modes)), static_cast<long long>(total.elapsed()),
                qPrintable(QFileInfo(slowest).fileName()), static_cast<long long>(slowestMs),
                static_cast<long long>(firstMs), int(unreadable.size()));
    for (size_t m = 0; m < std::size(modes); ++m)
        std::printf("  display mode %d: %lld ms\n", int(modes[m]),
                    static_cast<long long>(modeMs[m]));
    for (const QString& line : unreadable)
        std::printf("  not readable: %s\n", qPrintable(line));
    EXPECT_GT(rendered, 0);
}
