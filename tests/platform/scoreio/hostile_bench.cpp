// Hostile files the importers must refuse or read quickly (part of bench_scoreio_import). Each
// benchmark names the figure to watch: one import of the file, refused or not.
#include "filesystem/containerfilesystem.h"
#include "filesystem/memorystream.h"
#include "filesystem/ramfilesystem.h"
#include "kv/coreexception.h"
#include "kv/musicxmlimporter.h"
#include "kv/nativeimporter.h"
#include "kv/score.h"
#include "support/peakmemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using testsupport::peakMegabytes;
using testsupport::resetPeakMemory;

std::string repeat(const std::string& text, int n)
{
    std::string out;
    out.reserve(text.size() * std::size_t(n));
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

std::string scoreParts(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "<score-part id=\"P" + std::to_string(i) + "\"/>";
    return out;
}

const char* const ContainerXml = "<container><rootfiles><rootfile full-path=\"score.xml\"/>"
                                 "</rootfiles></container>";

void importOnce(benchmark::State& state, const QByteArray& bytes)
{
    resetPeakMemory();
    for (auto _ : state) {
        kv::Score score;
        score.setNotificationsBlocked(true);
        try {
            kv::MusicXmlImporter::loadBytes(bytes, score);
        } catch (const kv::CoreException&) {
        }
        benchmark::DoNotOptimize(score.barCount());
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["peak_MB"] = peakMegabytes();
}

// 5,000 score-parts by 5,000 empty measures, timewise (about 160 KB): refused for its parts.
void BM_TimewiseWithManyParts(benchmark::State& state)
{
    importOnce(state, QByteArray::fromStdString("<score-timewise><part-list>" + scoreParts(5000) +
                                                "</part-list>" + repeat("<measure/>", 5000) +
                                                "</score-timewise>"));
}
BENCHMARK(BM_TimewiseWithManyParts)->Unit(benchmark::kMillisecond);

// 200,000 clefs, ten in each of 20,000 bars (about 8 MB): imported.
void BM_TwoHundredThousandClefs(benchmark::State& state)
{
    const std::string clef = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
    importOnce(
        state,
        QByteArray::fromStdString(
            "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">" +
            repeat("<measure>" + repeat(clef, 10) + "</measure>", 20000) +
            "</part></score-partwise>"));
}
BENCHMARK(BM_TwoHundredThousandClefs)->Unit(benchmark::kMillisecond);

// 64 parts of 20,000 measures on four staves (about 12.8 MB): refused for its size.
void BM_FiveMillionStaffBars(benchmark::State& state)
{
    std::string xml = "<score-partwise><part-list>" + scoreParts(64) + "</part-list>";
    for (int p = 0; p < 64; ++p)
        xml += "<part id=\"P" + std::to_string(p) +
               "\"><measure><attributes><staves>4</staves></attributes></measure>" +
               repeat("<measure/>", 19999) + "</part>";
    importOnce(state, QByteArray::fromStdString(xml + "</score-partwise>"));
}
BENCHMARK(BM_FiveMillionStaffBars)->Unit(benchmark::kMillisecond);

// A one-bar ".mxl" beside a 500 MB entry of zeros that nothing reads (about 500 KB): imported.
void BM_CompressedWithUnusedEntry(benchmark::State& state)
{
    filesystem::RAMFileSystem entries;
    entries.setFileData("META-INF/container.xml", ContainerXml);
    entries.setFileData("score.xml", "<score-partwise><part-list><score-part id=\"P1\"/>"
                                     "</part-list><part id=\"P1\"><measure/></part>"
                                     "</score-partwise>");
    entries.setFileData("unused.bin", QByteArray(500 << 20, '\0'));
    const QByteArray bytes = filesystem::ContainerFileSystem::encode(entries, false);
    entries.clear();
    importOnce(state, bytes);
}
BENCHMARK(BM_CompressedWithUnusedEntry)->Unit(benchmark::kMillisecond);

// A native container whose score sits beside a 200 MB side entry: the score alone is read.
void BM_NativeWithLargeSideEntry(benchmark::State& state)
{
    kv::Score model;
    model.insertBars(0, 1);
    model.addTrack("e-gtr6", "Lead");
    filesystem::MemoryStream stream;
    model.save(stream);
    filesystem::RAMFileSystem entries;
    filesystem::ContainerFileSystem::decode(stream.data(), entries);
    entries.setFileData("side.bin", QByteArray(200 << 20, '\0'));
    const QByteArray bytes = filesystem::ContainerFileSystem::encode(entries);
    entries.clear();
    kv::NativeImporter importer;
    resetPeakMemory();
    for (auto _ : state) {
        filesystem::MemoryStream file(bytes, false);
        kv::Score score;
        score.setNotificationsBlocked(true);
        importer.load(file, score);
        benchmark::DoNotOptimize(score.barCount());
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_NativeWithLargeSideEntry)->Unit(benchmark::kMillisecond);

// A native score of one guitar bar with N chord names and N/5 chord diagrams (100,000 and 20,000
// make a few MB): the figure to watch is how the time grows with N. Loading that scans the names
// before each one it adds grows with the square of N; it must grow in proportion.
void BM_NativeWithManyChordsAndDiagrams(benchmark::State& state)
{
    const int chords = int(state.range(0));
    std::string xml = "<kvif version=\"1\"><master><bar/></master><track instrument=\"e-gtr6\">";
    for (int i = 0; i < chords; ++i)
        xml += "<chord name=\"c" + std::to_string(i) + "\"/>";
    for (int i = 0; i < chords / 5; ++i)
        xml += "<diagram name=\"d" + std::to_string(i) + "\" strings=\"6\"/>";
    xml += "</track></kvif>";
    filesystem::RAMFileSystem entries;
    entries.setFileData("score.kvif", QByteArray::fromStdString(xml));
    const QByteArray bytes = filesystem::ContainerFileSystem::encode(entries);
    kv::NativeImporter importer;
    resetPeakMemory();
    for (auto _ : state) {
        filesystem::MemoryStream file(bytes, false);
        kv::Score score;
        score.setNotificationsBlocked(true);
        try {
            importer.load(file, score);
        } catch (const kv::CoreException&) {
        }
        benchmark::DoNotOptimize(score.barCount());
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_NativeWithManyChordsAndDiagrams)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// Packs `xml` as the score entry of a native file (the text is let go first) and reads the file
// in each round, a refusal included; the peak memory counts from the start of the reading.
void loadNativeEntry(benchmark::State& state, std::string xml)
{
    filesystem::RAMFileSystem entries;
    entries.setFileData("score.kvif", QByteArray::fromStdString(xml));
    xml.clear();
    xml.shrink_to_fit();
    const QByteArray bytes = filesystem::ContainerFileSystem::encode(entries);
    entries.clear();
    kv::NativeImporter importer;
    resetPeakMemory();
    for (auto _ : state) {
        filesystem::MemoryStream file(bytes, false);
        kv::Score score;
        score.setNotificationsBlocked(true);
        try {
            importer.load(file, score);
        } catch (const kv::CoreException&) {
        }
        benchmark::DoNotOptimize(score.barCount());
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["peak_MB"] = peakMegabytes();
}

// A native score entry of one bar and N empty elements ("<x/>", 4 bytes each; 16 million fill
// the 64 MB an entry may hold): refused for its elements before a tree is built for them.
void BM_NativeEmptyElements(benchmark::State& state)
{
    std::string xml = "<kvif version=\"1\"><master><bar/></master>" +
                      repeat("<x/>", int(state.range(0))) + "</kvif>";
    loadNativeEntry(state, std::move(xml));
}
BENCHMARK(BM_NativeEmptyElements)
    ->Arg(1000000)
    ->Arg(4000000)
    ->Arg(16000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A native piano score of N notes in chords of 64, 4,096 chords a bar (a million notes fill the
// four voices of one bar; 3.1 million pack into about 300 kB): refused by the layout budget or
// for its elements, before the notes are built.
void BM_NativeManyNotes(benchmark::State& state)
{
    const long long notes = state.range(0);
    const long long beats = notes / 64;
    std::string chord = "<beat value=\"4\">";
    for (int n = 0; n < 64; ++n)
        chord += "<note pitch=\"" + std::to_string(32 + n) + "\"/>";
    chord += "</beat>";
    const long long voices = (beats + 4095) / 4096;
    const long long bars = (voices + 3) / 4;
    std::string xml = "<kvif version=\"1\"><master>" + repeat("<bar/>", int(bars)) +
                      "</master><track instrument=\"piano\">";
    long long left = beats;
    for (long long b = 0; b < bars; ++b) {
        xml += "<bar index=\"" + std::to_string(b) + "\">";
        for (int v = 0; v < 4 && left > 0; ++v) {
            const long long here = std::min<long long>(left, 4096);
            xml += "<voice index=\"" + std::to_string(v) + "\">" + repeat(chord, int(here)) +
                   "</voice>";
            left -= here;
        }
        xml += "</bar>";
    }
    xml += "</track></kvif>";
    loadNativeEntry(state, std::move(xml));
}
BENCHMARK(BM_NativeManyNotes)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(3100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A compressed MusicXML score of one measure and N empty elements: refused for its elements
// before a tree is built for them.
void BM_CompressedEmptyElements(benchmark::State& state)
{
    std::string xml = "<score-partwise><part-list><score-part id=\"P1\"/></part-list>"
                      "<part id=\"P1\"><measure>" +
                      repeat("<x/>", int(state.range(0))) + "</measure></part></score-partwise>";
    filesystem::RAMFileSystem entries;
    entries.setFileData("META-INF/container.xml", ContainerXml);
    entries.setFileData("score.xml", QByteArray::fromStdString(xml));
    xml.clear();
    xml.shrink_to_fit();
    const QByteArray bytes = filesystem::ContainerFileSystem::encode(entries, false);
    entries.clear();
    importOnce(state, bytes);
}
BENCHMARK(BM_CompressedEmptyElements)
    ->Arg(1000000)
    ->Arg(4000000)
    ->Arg(16000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
