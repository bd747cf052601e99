/*
 * Builds MusicXML text by joining strings, for tests that need a score or a file to read. One
 * function wraps the caller's measures in a one-part document and loads it from memory into a new
 * score, which the caller then owns. The other returns a fixed document as text and loads nothing.
 * Caller text goes in unescaped, so it must already be well-formed markup.
 */
#include "support/musicxmlfixture.h"

#include "filesystem/memorystream.h"
#include "kv/scoreio.h"

#include <QByteArray>

namespace testsupport {

std::unique_ptr<kv::Score> onePartMusicXml(const std::vector<std::string>& measures,
                                           const std::string& attributes, int divisions,
                                           const std::pair<int, int>& time)
{
    kv::registerScoreImporters();
    std::string body;
    for (size_t m = 0; m < measures.size(); ++m) {
        body += "<measure number=\"" + std::to_string(m + 1) + "\">";
        // Divisions and time are written once, since MusicXML attributes hold until changed. With
        // the default of 2 divisions, a quarter lasts 2 and an eighth 1.
        if (m == 0)
            body += "<attributes><divisions>" + std::to_string(divisions) +
                    "</divisions><time><beats>" + std::to_string(time.first) +
                    "</beats><beat-type>" + std::to_string(time.second) + "</beat-type></time>" +
                    attributes + "</attributes>";
        body += measures[m] + "</measure>";
    }
    const std::string text =
        "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\">"
        "<part-name>P1</part-name></score-part></part-list><part id=\"P1\">" +
        body + "</part></score-partwise>";
    auto score = std::make_unique<kv::Score>();
    filesystem::MemoryStream stream(QByteArray::fromStdString(text), false);
    score->load(stream);
    return score;
}

std::string musicXmlWithLosses()
{
    std::string text = "<score-partwise><part-list><score-part id=\"P1\"><part-name>" +
                       std::string(70, 'n') +
                       "</part-name></score-part></part-list><part id=\"P1\"><measure>"
                       "<attributes><divisions>1</divisions></attributes>";
    const std::string whole =
        "<pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type>";
    for (int voice = 1; voice <= 5; ++voice) {
        // Steps back a whole bar (4 quarters at 1 division each), so that all five voices start
        // together.
        if (voice > 1)
            text += "<backup><duration>4</duration></backup>";
        text += "<note>" + whole + "<voice>" + std::to_string(voice) + "</voice></note>";
        // Repeats C4 on voice 1's own note, which brings the total to six notes.
        if (voice == 1)
            text += "<note><chord/>" + whole + "<voice>1</voice></note>";
    }
    return text + "</measure></part></score-partwise>";
}

} // namespace testsupport
