// Every bar of every corpus file holds the notes the file writes there, counted by a reader of
// the test's own (pugixml straight on the file) against the notes the model holds.
#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Why the model may hold another number of notes in a bar than the file writes there. Each note
// of the file falls under one reason at most; notes under none are kept, one for one.
enum Reason
{
    // The notation staff of a part that also has a TAB staff writes the tablature's notes again:
    // the part is read once, from the tablature.
    PairReadAsOne,
    // Slash heads alone in their chord, or any note of a staff in slash notation, show rhythm
    // only.
    RhythmSlash,
    // A note written print-object="no" is not seen; it keeps its time and may sound, so the model
    // may hold it.
    HiddenMayStay,
    // A tablature beat holds one note a string: in a notation+TAB pair, a second note of a chord
    // on the same string (a part in tablature alone keeps it in another voice).
    StringTaken,
    ReasonCount
};

const char* const reasonNames[ReasonCount] = {
    "notation+TAB pair read as one",
    "rhythm slashes make no notes",
    "hidden notes may stay for their sound",
    "a second note on a string taken in its chord (notation+TAB)",
};

// The notes one measure of the file writes, over all parts: grace notes apart, chord notes
// included.
struct WrittenMeasure
{
    bool implicit = false;
    double length = 0;           // quarter notes the first part's measure reaches
    std::array<int, 2> kept{};   // [0] plain notes, [1] grace notes
    std::array<int, 2> hidden{}; // written print-object="no"
    std::array<std::array<int, 2>, ReasonCount> byReason{};
    // Rests the file draws (rests written print-object="no" left out) on the staves the model
    // reads as notation.
    int rests = 0;
    // The dots of each note drawn on a plain beat, as many as the file prints; empty when a
    // note of the measure takes its value from its duration (it has no type, or one the model
    // has no value for).
    std::vector<int> dots;
    bool dotsFromDurations = false;
};

bool named(const pugi::xml_node& node, const char* name)
{
    return std::string(node.name()) == name;
}

std::string text(const pugi::xml_node& node, const char* child)
{
    return node.child(child).text().get();
}

// The measures of each part, for partwise and timewise files alike.
std::vector<std::vector<pugi::xml_node>> partMeasures(const pugi::xml_document& doc)
{
    std::vector<std::vector<pugi::xml_node>> parts;
    if (pugi::xml_node timewise = doc.child("score-timewise")) {
        std::map<std::string, std::size_t> index;
        for (pugi::xml_node measure : timewise.children("measure")) {
            for (pugi::xml_node p : measure.children("part")) {
                const auto [it, added] = index.emplace(p.attribute("id").value(), parts.size());
                if (added)
                    parts.emplace_back();
                parts[it->second].push_back(p);
            }
        }
    } else {
        for (pugi::xml_node p : doc.child("score-partwise").children("part"))
            parts.emplace_back(p.children("measure").begin(), p.children("measure").end());
    }
    return parts;
}

// Whether a pitched note of the note's chord (the note and the <chord/> notes around it) has
// another head than a slash.
bool chordHasOtherHeads(const std::vector<pugi::xml_node>& chord)
{
    return std::any_of(chord.begin(), chord.end(), [](const pugi::xml_node& n) {
        return !n.child("rest") && text(n, "notehead") != "slash";
    });
}

std::vector<WrittenMeasure> writtenMeasures(const pugi::xml_document& doc)
{
    // Measures the first part's attributes (the timewise measure carries them on its element).
    const auto measureElement = [&doc](const pugi::xml_node& m) {
        return doc.child("score-timewise") ? m.parent() : m;
    };
    const auto parts = partMeasures(doc);
    std::size_t count = 0;
    for (const auto& measures : parts)
        count = std::max(count, measures.size());
    std::vector<WrittenMeasure> written(count);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const auto& measures = parts[p];
        int tabStaff = 0;
        int staves = 1;
        for (pugi::xml_node m : measures) {
            for (pugi::xml_node a : m.children("attributes")) {
                staves = std::max(staves, a.child("staves").text().as_int(1));
                for (pugi::xml_node clef : a.children("clef")) {
                    if (text(clef, "sign") == "TAB" && tabStaff == 0)
                        tabStaff = clef.attribute("number").as_int(1);
                }
            }
        }
        std::set<int> slashed; // staves in slash notation
        int divisions = 1;
        for (std::size_t i = 0; i < measures.size(); ++i) {
            WrittenMeasure& out = written[i];
            long long position = 0;
            long long reached = 0;
            // The notes of the chord being read.
            std::vector<pugi::xml_node> chord;
            const auto closeChord = [&] {
                std::set<int> strings;
                const bool otherHeads = chordHasOtherHeads(chord);
                for (const pugi::xml_node& n : chord) {
                    if (n.child("rest") && !n.child("grace") &&
                        std::string(n.attribute("print-object").value()) != "no") {
                        const int staff = n.child("staff").text().as_int(1);
                        if (!(tabStaff > 0 && staves > 1 && staff != tabStaff) &&
                            !slashed.count(staff))
                            ++out.rests;
                    }
                    if (n.child("rest"))
                        continue;
                    const int staff = n.child("staff").text().as_int(1);
                    const int grace = n.child("grace") ? 1 : 0;
                    const pugi::xml_node string =
                        n.child("notations").child("technical").child("string");
                    int reason = ReasonCount;
                    if (tabStaff > 0 && staves > 1 && staff != tabStaff)
                        reason = PairReadAsOne;
                    else if (slashed.count(staff) ||
                             (text(n, "notehead") == "slash" && !otherHeads))
                        reason = RhythmSlash;
                    else if (std::string(n.attribute("print-object").value()) == "no")
                        reason = HiddenMayStay;
                    else if (tabStaff > 0 && staves > 1 && string &&
                             !strings.insert(string.text().as_int()).second)
                        reason = StringTaken;
                    if (reason == ReasonCount)
                        ++out.kept[grace];
                    else
                        ++out.byReason[reason][grace];
                    const bool drawn =
                        !(text(n, "notehead") == "none" && text(n, "stem") == "none");
                    if (reason == ReasonCount && !grace && drawn) {
                        // Values the model has, from the whole to the 256th.
                        static const std::set<std::string> modelTypes = {
                            "whole", "half", "quarter", "eighth", "16th",
                            "32nd",  "64th", "128th",   "256th"};
                        if (!modelTypes.count(text(n, "type")))
                            out.dotsFromDurations = true;
                        int dots = 0;
                        for (pugi::xml_node d = n.child("dot"); d; d = d.next_sibling("dot"))
                            ++dots;
                        out.dots.push_back(
                            std::string(n.attribute("print-dot").value()) == "no" ? 0 : dots);
                    }
                    if (reason == HiddenMayStay)
                        ++out.hidden[grace];
                }
                chord.clear();
            };
            for (pugi::xml_node n : measures[i].children()) {
                // A chord ends where anything but its notes is written.
                if (!named(n, "note") || !n.child("chord"))
                    closeChord();
                if (named(n, "attributes")) {
                    if (n.child("divisions"))
                        divisions = std::max(1, n.child("divisions").text().as_int(1));
                    for (pugi::xml_node style : n.children("measure-style")) {
                        const pugi::xml_node slash = style.child("slash");
                        const int staff = style.attribute("number").as_int(1);
                        if (slash && std::string(slash.attribute("type").value()) == "start")
                            slashed.insert(staff);
                        else if (slash)
                            slashed.erase(staff);
                    }
                } else if (named(n, "note")) {
                    chord.push_back(n);
                    if (!n.child("chord") && !n.child("grace"))
                        position += n.child("duration").text().as_llong(0);
                } else if (named(n, "backup")) {
                    position -= n.child("duration").text().as_llong(0);
                } else if (named(n, "forward")) {
                    position += n.child("duration").text().as_llong(0);
                }
                reached = std::max(reached, position);
            }
            closeChord();
            if (p == 0) {
                out.implicit =
                    std::string(measureElement(measures[i]).attribute("implicit").value()) == "yes";
                out.length = double(reached) / divisions;
            }
        }
    }
    return written;
}

// Notes the model holds in each bar over all tracks: [0] on plain beats, [1] on grace beats.
// Calls visit(bar index, beat) for every beat of the score, over all tracks, staves and voices.
template <typename Visit>
void forEachBeat(const kv::Score& score, Visit visit)
{
    for (int t = 0; t < score.trackCount(); ++t) {
        const kv::Track* track = score.track(t);
        for (int b = 0; b < track->barCount(); ++b) {
            for (int s = 0; s < track->staffCount(); ++s) {
                for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
                    for (kv::Beat* beat : track->bar(b, s)->voice(v)->beats())
                        visit(std::size_t(b), beat);
                }
            }
        }
    }
}

std::vector<std::array<int, 2>> modelBars(const kv::Score& score)
{
    std::vector<std::array<int, 2>> bars(std::size_t(score.barCount()));
    forEachBeat(score, [&](std::size_t b, const kv::Beat* beat) {
        bars[b][beat->isGraced() ? 1 : 0] += beat->noteCount();
    });
    return bars;
}

// Rests the model draws in each bar over all tracks: rest beats not hidden.
std::vector<int> modelRests(const kv::Score& score)
{
    std::vector<int> bars(std::size_t(score.barCount()));
    forEachBeat(score, [&](std::size_t b, const kv::Beat* beat) {
        bars[b] += beat->isRest() && !beat->isSlashed() &&
                   beat->attribute(kv::attr::BeatHidden, utils::Variant(0)).getInt() == 0;
    });
    return bars;
}

// The dots drawn on each note of plain beats in each bar over all tracks, in increasing order.
std::vector<std::vector<int>> modelDots(const kv::Score& score)
{
    std::vector<std::vector<int>> bars(std::size_t(score.barCount()));
    forEachBeat(score, [&](std::size_t b, const kv::Beat* beat) {
        if (beat->isGraced())
            return;
        for (const kv::Note* n : beat->notes()) {
            if (!n->isHidden())
                bars[b].push_back(n->areDotsHidden() ? 0 : beat->rhythm().getAugmentationDot());
        }
    });
    for (std::vector<int>& dots : bars)
        std::sort(dots.begin(), dots.end());
    return bars;
}

QByteArray unpackedMusicXml(const QByteArray& bytes)
{
    if (!bytes.startsWith("PK"))
        return bytes;
    filesystem::MemoryStream stream(bytes, false);
    filesystem::ContainerFileSystem archive(&stream, false);
    const auto entry = [&archive](const QString& path) {
        filesystem::FileHandle* handle = nullptr;
        if (!archive.open(path, &handle, filesystem::FileSystem::Read) || !handle)
            return QByteArray();
        const QByteArray content = handle->readAll();
        archive.close(handle);
        return content;
    };
    pugi::xml_document container;
    const QByteArray manifest = entry("META-INF/container.xml");
    container.load_buffer(manifest.constData(), std::size_t(manifest.size()));
    return entry(QString::fromUtf8(
        container.select_node("//rootfile").node().attribute("full-path").value()));
}

TEST(MusicXmlCorpus, EveryBarHoldsTheNotesTheFileWritesThere)
{
    kv::registerScoreImporters();
    const QString root = qEnvironmentVariable("PLENORA_CORPUS_DIR");
    if (root.isEmpty() || !QDir(root).exists())
        GTEST_SKIP() << "no corpus";
    int files = 0;
    int matching = 0;
    int joinedMeasures = 0; // implicit measures read into the bar before them
    long long writtenRests = 0;
    long long drawnRests = 0;
    long long barsWithDots = 0; // bars whose notes' dots are compared
    std::array<std::set<std::string>, ReasonCount> filesByReason;
    std::array<long long, ReasonCount> notesByReason{};
    for (const QString& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir dir(root + "/" + folder);
        for (const QString& name : dir.entryList({"*.xml", "*.mxl", "*.musicxml"}, QDir::Files)) {
            const std::string file = (folder + "/" + name).toStdString();
            SCOPED_TRACE(file);
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const QByteArray xml = unpackedMusicXml(bytes);
            pugi::xml_document doc;
            if (!doc.load_buffer(xml.constData(), std::size_t(xml.size())))
                continue;
            if (!doc.child("score-partwise") && !doc.child("score-timewise"))
                continue;
            kv::Score score;
            filesystem::MemoryStream stream(bytes, false);
            score.load(stream);
            ++files;

            const std::vector<WrittenMeasure> measures = writtenMeasures(doc);
            const std::vector<std::array<int, 2>> bars = modelBars(score);
            const std::vector<int> rests = modelRests(score);
            const std::vector<std::vector<int>> dots = modelDots(score);
            // Each bar takes the next measure, and the implicit measures after it while the bar
            // holds more time than those measures give.
            std::size_t m = 0;
            bool exact = true;
            for (std::size_t b = 0; b < bars.size(); ++b) {
                if (m >= measures.size()) {
                    EXPECT_EQ(bars[b][0] + bars[b][1], 0) << "bar " << b + 1 << " past the file";
                    continue;
                }
                WrittenMeasure bar = measures[m++];
                const double held =
                    score.masterTrack()->masterBar(int(b))->totalLength().toDouble();
                while (m < measures.size() && measures[m].implicit && bar.length + 1e-9 < held) {
                    const WrittenMeasure& next = measures[m++];
                    bar.length += next.length;
                    for (int g = 0; g < 2; ++g) {
                        bar.kept[std::size_t(g)] += next.kept[std::size_t(g)];
                        bar.hidden[std::size_t(g)] += next.hidden[std::size_t(g)];
                        for (int r = 0; r < ReasonCount; ++r)
                            bar.byReason[std::size_t(r)][std::size_t(g)] +=
                                next.byReason[std::size_t(r)][std::size_t(g)];
                    }
                    bar.rests += next.rests;
                    bar.dots.insert(bar.dots.end(), next.dots.begin(), next.dots.end());
                    bar.dotsFromDurations = bar.dotsFromDurations || next.dotsFromDurations;
                    ++joinedMeasures;
                }
                // Rests: the model draws each rest the file draws as one, and none of its own.
                const int drawn = rests[b];
                writtenRests += bar.rests;
                drawnRests += drawn;
                EXPECT_EQ(drawn, bar.rests) << "bar " << b + 1 << ": rests drawn";
                // Each note drawn with as many dots as the file prints, where the file gives each
                // note's value.
                if (!bar.dotsFromDurations) {
                    std::sort(bar.dots.begin(), bar.dots.end());
                    EXPECT_EQ(dots[b], bar.dots) << "bar " << b + 1 << ": dots of the notes drawn";
                    ++barsWithDots;
                }
                for (std::size_t g = 0; g < 2; ++g) {
                    const int held = bars[b][g];
                    const int kept = bar.kept[g];
                    EXPECT_TRUE(held >= kept && held <= kept + bar.hidden[g])
                        << "bar " << b + 1 << (g ? " grace" : "") << ": the model holds " << held
                        << " notes, the file writes " << kept << " kept by every rule and "
                        << bar.hidden[g] << " hidden";
                    for (int r = 0; r < ReasonCount; ++r) {
                        if (bar.byReason[std::size_t(r)][g] == 0)
                            continue;
                        exact = false;
                        filesByReason[std::size_t(r)].insert(file);
                        notesByReason[std::size_t(r)] += bar.byReason[std::size_t(r)][g];
                    }
                }
            }
            EXPECT_EQ(m, measures.size()) << "measures past the model's bars";
            matching += exact;
        }
    }
    if (files == 0)
        GTEST_SKIP() << "no MusicXML file in the corpus";
    std::cout << files << " files checked, " << matching << " hold exactly the notes they write; "
              << joinedMeasures << " implicit measures read into the bar before them; "
              << drawnRests << " rests drawn where the files draw " << writtenRests << "; "
              << barsWithDots << " bars draw the dots their notes print\n";
    for (int r = 0; r < ReasonCount; ++r) {
        std::cout << "  " << reasonNames[r] << ": " << notesByReason[std::size_t(r)] << " notes in "
                  << filesByReason[std::size_t(r)].size() << " files";
        for (const std::string& file : filesByReason[std::size_t(r)])
            std::cout << ' ' << file;
        std::cout << '\n';
    }
}

} // namespace
