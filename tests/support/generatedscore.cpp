#include "support/generatedscore.h"

#include <string>

namespace testsupport {

QByteArray generatedScore(int bars, int tracks, int* noteCount)
{
    std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>";
    for (int t = 0; t < tracks; ++t)
        xml += "<score-part id=\"P" + std::to_string(t) + "\"><part-name>Guitar " +
               std::to_string(t + 1) + "</part-name></score-part>";
    xml += "</part-list>";
    static const char* steps[] = {"E", "A", "D", "G", "B", "E"};
    static const int octaves[] = {2, 2, 3, 3, 3, 4};
    int notes = 0;
    for (int t = 0; t < tracks; ++t) {
        xml += "<part id=\"P" + std::to_string(t) + "\">";
        for (int b = 0; b < bars; ++b) {
            xml += "<measure number=\"" + std::to_string(b + 1) + "\">";
            if (b == 0) {
                xml += "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</"
                       "beat-type></time><staff-details><staff-lines>6</staff-lines>";
                for (int s = 0; s < 6; ++s)
                    xml += "<staff-tuning line=\"" + std::to_string(s + 1) + "\"><tuning-step>" +
                           steps[s] + "</tuning-step><tuning-octave>" + std::to_string(octaves[s]) +
                           "</tuning-octave></staff-tuning>";
                xml += "</staff-details></attributes>";
            }
            for (int e = 0; e < 8; ++e) {
                const int string = 1 + (e + b) % 6;
                const int fret = (e * 3 + b) % 12;
                for (int c = 0; c < (e % 4 == 0 ? 2 : 1); ++c) {
                    xml += "<note>";
                    if (c)
                        xml += "<chord/>";
                    xml += "<pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>"
                           "<voice>1</voice><type>eighth</type><notations><technical><string>" +
                           std::to_string(c ? (string % 6) + 1 : string) + "</string><fret>" +
                           std::to_string(fret) + "</fret>";
                    if (e == 3 && b % 4 == 0)
                        xml += "<bend><bend-alter>2</bend-alter></bend>";
                    if (e == 5)
                        xml += "<hammer-on type=\"start\">H</hammer-on>";
                    xml += "</technical></notations></note>";
                    ++notes;
                }
            }
            xml += "</measure>";
        }
        xml += "</part>";
    }
    xml += "</score-partwise>";
    *noteCount = notes;
    return QByteArray::fromStdString(xml);
}

} // namespace testsupport
