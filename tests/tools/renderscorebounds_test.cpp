// A score file may store a width, size or count of its layout far past what a page can show: a
// last system a million pages wide froze the player for seconds and took more than a gigabyte,
// a billion pages wide it never came back. Each stored layout value at an absurd size is
// written into an example score (with a vibrato, a hairpin, palm-mute and let-ring lines), and
// render-score must read, lay out and paint it within generous bounds of time and memory, as it
// does the example itself. The files are kept in the test's folder, "layout-bounds/", for a
// person to render by hand.

#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/ramfilesystem.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Several times what the example takes in an instrumented build.
constexpr int MaxSeconds = 60;
constexpr long MaxPeakMegabytes = 768;

struct ChildRun
{
    bool finished = false;
    int status = -1;
    double seconds = 0;
    long peakMegabytes = 0;
};

// Runs render-score on the score into outDir, its output thrown away, killed after MaxSeconds;
// the peak resident memory is the child's own.
ChildRun renderScore(const QString& score, const QString& outDir)
{
    const QByteArray tool = qgetenv("PLENORA_RENDER_SCORE");
    const QByteArray scorePath = QFile::encodeName(score);
    const QByteArray outPath = QFile::encodeName(outDir);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(tool.constData(), tool.constData(), scorePath.constData(), outPath.constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ChildRun run;
    if (pid < 0)
        return run;
    rusage usage{};
    int status = 0;
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done == pid) {
            run.finished = true;
            break;
        }
        if (done < 0 || run.seconds > MaxSeconds) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMegabytes = usage.ru_maxrss / 1024;
    return run;
}

pugi::xml_node root(pugi::xml_document& doc)
{
    return doc.child("kvif");
}

void addAttribute(pugi::xml_node parent, const char* id, const char* type, const char* value)
{
    pugi::xml_node a = parent.append_child("attribute");
    a.append_attribute("id") = id;
    a.append_attribute("type") = type;
    a.append_attribute("value") = value;
}

// The master bars; the stored bars of the first track.
std::vector<pugi::xml_node> masterBars(pugi::xml_document& doc)
{
    std::vector<pugi::xml_node> bars;
    for (pugi::xml_node b : root(doc).child("master").children("bar"))
        bars.push_back(b);
    return bars;
}

std::vector<pugi::xml_node> trackBars(pugi::xml_document& doc)
{
    std::vector<pugi::xml_node> bars;
    for (pugi::xml_node b : root(doc).child("track").children("bar"))
        bars.push_back(b);
    return bars;
}

// Leaves the first track alone in the score, so that the full score is a single-track view,
// which reads its layout from the track's bars.
void firstTrackAlone(pugi::xml_document& doc)
{
    pugi::xml_node first = root(doc).child("track");
    while (pugi::xml_node next = first.next_sibling("track"))
        root(doc).remove_child(next);
}

void setSetting(pugi::xml_document& doc, const char* name, const char* value)
{
    pugi::xml_node settings = root(doc).child("settings");
    if (!settings.attribute(name))
        settings.append_attribute(name);
    settings.attribute(name) = value;
}

} // namespace

TEST(RenderScoreBounds, AbsurdStoredLayoutRendersWithinTimeAndMemory)
{
    const QString example =
        qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/ember-road.kvx";
    QFile file(example);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << example.toStdString();
    filesystem::RAMFileSystem entries;
    filesystem::ContainerFileSystem::decode(file.readAll(), entries);
    const QByteArray score = entries.fileData("score.kvif");
    ASSERT_FALSE(score.isEmpty());

    using Edit = std::function<void(pugi::xml_document&)>;
    const auto everyMasterBar = [](const char* id, const char* value) -> Edit {
        return [=](pugi::xml_document& doc) {
            for (pugi::xml_node bar : masterBars(doc))
                addAttribute(bar, id, "double", value);
        };
    };
    const auto lastMasterBar = [](const char* id, const char* value) -> Edit {
        return [=](pugi::xml_document& doc) {
            addAttribute(masterBars(doc).back(), id, "double", value);
        };
    };
    const struct
    {
        const char* name;
        Edit edit;
    } cases[] = {
        {"the example as it is", [](pugi::xml_document&) {}},
        {"last system a million pages wide", lastMasterBar("0x43000201", "1e6")},
        {"last system a billion pages wide", lastMasterBar("0x43000201", "1e9")},
        {"last system wider than an int", lastMasterBar("0x43000201", "1e300")},
        {"last system narrower than a pixel", lastMasterBar("0x43000201", "5e-324")},
        {"bar widths that add up past a double", everyMasterBar("0x43000200", "1e308")},
        {"one bar infinitely wider than the others",
         [](pugi::xml_document& doc) {
             const std::vector<pugi::xml_node> bars = masterBars(doc);
             for (size_t i = 0; i < bars.size(); ++i)
                 addAttribute(bars[i], "0x43000200", "double", i == 0 ? "1e308" : "5e-324");
         }},
        {"last system of a single-track view a billion pages wide",
         [](pugi::xml_document& doc) {
             firstTrackAlone(doc);
             addAttribute(trackBars(doc).back(), "0x43010201", "double", "1e9");
         }},
        {"bar widths of a single-track view",
         [](pugi::xml_document& doc) {
             firstTrackAlone(doc);
             for (pugi::xml_node bar : trackBars(doc))
                 addAttribute(bar, "0x43010200", "double", "1e308");
         }},
        {"systems of two billion bars",
         [](pugi::xml_document& doc) { setSetting(doc, "systems", "2000000000 2000000000"); }},
        {"two billion bars a system by default",
         [](pugi::xml_document& doc) { setSetting(doc, "bars-per-system", "2000000000"); }},
        {"systems of two billion bars in a single-track view",
         [](pugi::xml_document& doc) {
             firstTrackAlone(doc);
             pugi::xml_node track = root(doc).child("track");
             track.append_attribute("systems") = "2000000000 2000000000";
         }},
        {"beat groups of two billion eighths",
         [](pugi::xml_document& doc) {
             addAttribute(masterBars(doc)[0], "0x43010002", "int", "8");
             addAttribute(masterBars(doc)[0], "0x43010100", "int", "2000000000");
         }},
        {"tuplet groups and beam breaks of two billion",
         [](pugi::xml_document& doc) {
             for (pugi::xml_node bar : trackBars(doc)) {
                 for (pugi::xml_node beat : bar.child("voice").children("beat")) {
                     addAttribute(beat, "0x43020004", "int", "2000000000");
                     addAttribute(beat, "0x43020008", "int", "2000000000");
                 }
             }
         }},
        {"paper a thousand kilometres wide",
         [](pugi::xml_document& doc) {
             root(doc).child("settings").child("page").attribute("width") = "1e9";
         }},
    };

    const QString folder = QDir::current().absoluteFilePath("layout-bounds");
    ASSERT_TRUE(QDir().mkpath(folder));
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(score.constData(), size_t(score.size())));
        c.edit(doc);
        std::ostringstream text;
        doc.save(text);
        entries.setFileData("score.kvif", QByteArray::fromStdString(text.str()));
        const QString path =
            folder + QStringLiteral("/case-%1.kvx").arg(++index, 2, 10, QChar('0'));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(filesystem::ContainerFileSystem::encode(entries));
        out.close();

        const ChildRun run = renderScore(path, folder + QStringLiteral("/pages-%1").arg(index));
        EXPECT_TRUE(run.finished) << path.toStdString() << " still rendering after " << MaxSeconds
                                  << " s";
        EXPECT_EQ(run.status, 0) << path.toStdString();
        EXPECT_LT(run.peakMegabytes, MaxPeakMegabytes) << path.toStdString();
        std::printf("%-60s %6.2f s %5ld MB\n", c.name, run.seconds, run.peakMegabytes);
    }
}
