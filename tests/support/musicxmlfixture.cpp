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

} // namespace testsupport
