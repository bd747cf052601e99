/*
 * Builds MusicXML guitar scores of any length as text, for tests that need many bars without a
 * stored file. Both generators start from the same part list, put the tuning and metre into each
 * part's first bar and derive strings and frets from the bar and beat numbers. The same arguments
 * therefore give the same bytes on every run.
 */
#include "support/generatedscore.h"

#include <string>

namespace testsupport {

namespace {

// The parts' list of guitars named "Guitar 1" ...
std::string partList(int tracks)
{
    // Leaves score-partwise open, so the caller must add the parts and the closing tag. The ids
    // count from P0 although the names count from 1, and each part written later has to use the
    // same id.
    std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>";
    for (int t = 0; t < tracks; ++t)
        xml += "<score-part id=\"P" + std::to_string(t) + "\"><part-name>Guitar " +
               std::to_string(t + 1) + "</part-name></score-part>";
    return xml + "</part-list>";
}

// The first bar's attributes of a six-string guitar in standard tuning, in 4/4.
std::string guitarAttributes(int divisions)
{
    static const char* steps[] = {"E", "A", "D", "G", "B", "E"};
    static const int octaves[] = {2, 2, 3, 3, 3, 4};
    std::string xml = "<attributes><divisions>" + std::to_string(divisions) +
                      "</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                      "<staff-details><staff-lines>6</staff-lines>";
    for (int s = 0; s < 6; ++s)
        xml += "<staff-tuning line=\"" + std::to_string(s + 1) + "\"><tuning-step>" + steps[s] +
               "</tuning-step><tuning-octave>" + std::to_string(octaves[s]) +
               "</tuning-octave></staff-tuning>";
    return xml + "</staff-details></attributes>";
}

} // namespace

// Writes 10 notes a bar: eight eighths plus a second chord note on the first and fifth. Two bars
// on three tracks store 60 in noteCount, which must not be null.
QByteArray generatedScore(int bars, int tracks, int* noteCount)
{
    std::string xml = partList(tracks);
    int notes = 0;
    for (int t = 0; t < tracks; ++t) {
        xml += "<part id=\"P" + std::to_string(t) + "\">";
        for (int b = 0; b < bars; ++b) {
            xml += "<measure number=\"" + std::to_string(b + 1) + "\">";
            if (b == 0)
                xml += guitarAttributes(2);
            for (int e = 0; e < 8; ++e) {
                // Strings stay within 1 to 6 and frets within 0 to 11. For e = 5 and b = 1 this
                // gives string 1 and fret 4.
                const int string = 1 + (e + b) % 6;
                const int fret = (e * 3 + b) % 12;
                // A second pass adds a chord note on the next string, with string 6 wrapping round
                // to 1, so the two never share a string.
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

// Uses one division per quarter, so a duration of 1 is a full beat and four notes fill the bar.
// With b = 1 and q = 3 the note is G on string 2, fret 2.
QByteArray quarterNoteGuitarScore(int bars)
{
    std::string xml = partList(1) + "<part id=\"P0\">";
    for (int b = 0; b < bars; ++b) {
        xml += "<measure number=\"" + std::to_string(b + 1) + "\">";
        if (b == 0)
            xml += guitarAttributes(1);
        for (int q = 0; q < 4; ++q)
            xml += "<note><pitch><step>" + std::string(1, "CDEFGAB"[(b + q) % 7]) +
                   "</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type>"
                   "<notations><technical><string>" +
                   std::to_string(1 + (b + q) % 3) + "</string><fret>" +
                   std::to_string((b + 2 * q) % 5) + "</fret></technical></notations></note>";
        xml += "</measure>";
    }
    return QByteArray::fromStdString(xml + "</part></score-partwise>");
}

} // namespace testsupport
