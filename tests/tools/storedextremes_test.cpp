// Every integer field of the native score text, set to the most negative and the largest int:
// the reader refuses the file or keeps a value in range (never the extreme itself), and a score
// it keeps is laid out and painted as render-score paints it. A bend amount of -2147483648 once
// sent the bend label into endless recursion.

#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoreserializer.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "scorepages.h"

#include <QImage>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

namespace {

// A guitar and a piano over two bars, with an element for every kind of stored field.
const char* const Base = R"(<kvif version="1">
<settings bars-per-system="2" systems="2"><page orientation="0" top="15" left="15" right="15" bottom="15"/>
<header-footer kind="0" text="%title%"/></settings>
<master tempo-label="Go">
<automation type="512" bar="0" position="0" value="120" unit="1"/>
<bar time="4/4" symbol="1" key="1" repeat-count="2" endings="1" triplet-feel="1" directions="1">
<fermata type="1" position="1/2"/></bar>
<bar/>
</master>
<track instrument="e-gtr6" name="Lead" color="255" capo="1" partial-capo="2"
 partial-capo-strings="3" playback="1" sounding="12" staves="1" systems="1 1">
<tuning pitches="64 59 55 50 45 40"/>
<automation type="268" bar="0" position="0" value="100" unit="1"/>
<diagram name="Em" strings="6" base="0" span="4" frets="0 0 0 2 2 0">
<finger row="2" string="3" finger="2"/></diagram>
<chord name="Em"/>
<bar index="0" staff="0" clef="0" ottava="0" simile="0" key="1" lines="5">
<clef-change offset="1/2" clef="1"/>
<voice index="0">
<beat value="3" dots="0" grace="0" slur-starts="1" slur-ends="0" ottava="0" arpeggio="1"
 timer="0" variation="0" wah="1" fade="1" dynamic="8" hairpin="1" dynamic-side="1"
 hairpin-side="1" text-side="1" pick-stroke="1" trem-vibrato="1" brush="1" barre-fret="2"
 barre-string="3" pickup="1" text="P.M.">
<lyric line="0" text="la"/>
<whammy type="1" origin="0" middle="-100" destination="0"/>
<voice-slur voice="1" bars="0" offset="1/2"/>
<note string="1" fret="5" head="0" head-fill="0" anti-accent="0" accents="1"
 articulation-side="1" ornament-side="1" technical-side="1" left-finger="1" right-finger="1"
 ornament="1" vibrato="1" trill-fret="7" slides="1" glide="1" written-string="1"
 spelled-step="0" spelled-accidental="0">
<bend type="5" origin="0" middle="100" destination="0"/>
<fingering finger="2" side="1" joint="1"/>
<harmonic type="1" fret="12"/>
</note>
</beat>
<beat value="3" tuplet="770" tuplet2="770"><note string="2" fret="3"/></beat>
<beat value="3" tuplet="770" tuplet2="770"><note string="2" fret="3"/></beat>
</voice>
<voice index="1"><beat value="3"><note string="3" fret="2"/></beat></voice>
</bar>
</track>
<track instrument="piano" name="Keys">
<bar index="1" clef="1"><voice index="0"><beat value="2">
<note pitch="60" unpitched-line="2"/></beat></voice></bar>
</track>
</kvif>)";

// One row of the table: edited() finds the element by its path and overwrites the attribute,
// leaving the rest of Base alone.
struct Field
{
    const char* element; // an XPath naming one element of Base
    const char* attribute;
};

// XPath positions count from 1, so bar[1] is the first bar. Each attribute named here has to be
// present in Base, which is why the tuplet rows point at beat[2]: the first beat has none.
// Attributes that hold a list, such as systems, pitches and frets, are replaced as a whole, so "64
// 59 55 50 45 40" becomes the single extreme.
const Field Fields[] = {
    {"/kvif/settings", "bars-per-system"},
    {"/kvif/settings/page", "orientation"},
    {"/kvif/settings/page", "top"},
    {"/kvif/settings/page", "left"},
    {"/kvif/settings/page", "right"},
    {"/kvif/settings/page", "bottom"},
    {"/kvif/settings/header-footer", "kind"},
    {"/kvif/settings", "systems"},
    {"/kvif/master/automation", "type"},
    {"/kvif/master/automation", "bar"},
    {"/kvif/master/automation", "unit"},
    {"/kvif/master/bar[1]", "symbol"},
    {"/kvif/master/bar[1]", "key"},
    {"/kvif/master/bar[1]", "repeat-count"},
    {"/kvif/master/bar[1]", "endings"},
    {"/kvif/master/bar[1]", "triplet-feel"},
    {"/kvif/master/bar[1]", "directions"},
    {"/kvif/master/bar[1]/fermata", "type"},
    {"/kvif/track[1]", "color"},
    {"/kvif/track[1]", "capo"},
    {"/kvif/track[1]", "partial-capo"},
    {"/kvif/track[1]", "partial-capo-strings"},
    {"/kvif/track[1]", "playback"},
    {"/kvif/track[1]", "sounding"},
    {"/kvif/track[1]", "staves"},
    {"/kvif/track[1]", "systems"},
    {"/kvif/track[1]/tuning", "pitches"},
    {"/kvif/track[1]/automation", "type"},
    {"/kvif/track[1]/automation", "bar"},
    {"/kvif/track[1]/automation", "unit"},
    {"/kvif/track[1]/diagram", "strings"},
    {"/kvif/track[1]/diagram", "base"},
    {"/kvif/track[1]/diagram", "span"},
    {"/kvif/track[1]/diagram", "frets"},
    {"/kvif/track[1]/diagram/finger", "row"},
    {"/kvif/track[1]/diagram/finger", "string"},
    {"/kvif/track[1]/diagram/finger", "finger"},
    {"/kvif/track[1]/bar", "index"},
    {"/kvif/track[1]/bar", "staff"},
    {"/kvif/track[1]/bar", "clef"},
    {"/kvif/track[1]/bar", "ottava"},
    {"/kvif/track[1]/bar", "simile"},
    {"/kvif/track[1]/bar", "key"},
    {"/kvif/track[1]/bar", "lines"},
    {"/kvif/track[1]/bar/clef-change", "clef"},
    {"/kvif/track[1]/bar/voice[1]", "index"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "value"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "dots"},
    {"/kvif/track[1]/bar/voice[1]/beat[2]", "tuplet"},
    {"/kvif/track[1]/bar/voice[1]/beat[2]", "tuplet2"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "grace"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "slur-starts"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "slur-ends"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "ottava"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "arpeggio"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "timer"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "variation"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "wah"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "fade"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "dynamic"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "hairpin"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "dynamic-side"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "hairpin-side"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "text-side"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "pick-stroke"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "trem-vibrato"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "brush"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "barre-fret"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "barre-string"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]", "pickup"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/lyric", "line"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/whammy", "type"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/voice-slur", "voice"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/voice-slur", "bars"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "string"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "fret"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "head"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "head-fill"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "anti-accent"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "accents"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "articulation-side"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "ornament-side"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "technical-side"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "left-finger"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "right-finger"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "ornament"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "vibrato"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "trill-fret"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "slides"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "glide"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "written-string"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "spelled-step"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note", "spelled-accidental"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note/bend", "type"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note/bend", "origin"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note/bend", "middle"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note/bend", "destination"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note/fingering", "finger"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note/fingering", "side"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note/fingering", "joint"},
    {"/kvif/track[1]/bar/voice[1]/beat[1]/note/harmonic", "type"},
    {"/kvif/track[2]/bar", "index"},
    {"/kvif/track[2]/bar/voice/beat/note", "pitch"},
    {"/kvif/track[2]/bar/voice/beat/note", "unpitched-line"},
};

// The bend's five kinds, each with the most negative amount at every point.
const char* const BendTypes[] = {"1", "2", "4", "5", "7"};

// Returns the text of Base with one attribute changed. Base is parsed anew on each call, so
// changes never add up from one row to the next. For example, "/kvif/track[1]" with "capo" and
// "-2147483648" gives the same score with that number in place of capo="1".
std::string edited(const char* element, const char* attribute, const std::string& value)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(Base));
    // The first match in document order is taken. A path that matches nothing gives a null node,
    // on which pugixml ignores changes: the expectation below records the failure, and the text
    // comes back without the edit.
    pugi::xml_node node = doc.select_node(element).node();
    EXPECT_TRUE(node) << element;
    // append_attribute does not look for an attribute of the same name, so appending without this
    // check would write the name twice in one element. For the rows of Fields the attribute is
    // already there.
    if (!node.attribute(attribute))
        node.append_attribute(attribute);
    node.attribute(attribute) = value.c_str();
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

// "refused", or what the reader kept: the text it writes back, after the page was painted.
std::string readAndPaint(const std::string& xml)
{
    // A new score for each text, so nothing read from an earlier one can reach the page or the
    // text written back.
    kv::Score score;
    try {
        // Only a CoreException counts as a refusal. Any other exception leaves the function and
        // fails the test that called it, so a reader that breaks in another way is not mistaken
        // for one that refuses.
        kv::ScoreSerializer::read(QByteArray::fromStdString(xml), score);
    } catch (const kv::CoreException&) {
        return "refused";
    }
    // Declared before the pages, which are given its address, so that it is destroyed after them.
    KVRendererStylesheet stylesheet;
    ScorePages pages(score, &stylesheet, PageDisplay, 1.0f);
    EXPECT_GE(pages.pageCount(), 1);
    // Only the first page is painted. Painting comes before the text is written back, so a kept
    // value that layout or painting cannot handle shows up here, even if the written text would
    // look in order.
    const QImage page = pages.paintPage(0);
    EXPECT_FALSE(page.isNull());
    // Written from the score and not copied from the input, so the text shows the values the
    // reader settled on.
    return kv::ScoreSerializer::write(score).toStdString();
}

} // namespace

// Guards the table used by the next test. With a misspelled attribute, edited() would add a name
// the score does not otherwise have; if the reader passed over it, the extreme would be missing
// from the written text and the row would pass without testing anything.
TEST(StoredExtremes, TheBaseScoreIsReadAndPainted)
{
    const std::string written = readAndPaint(Base);
    ASSERT_NE(written, "refused");
    // The fields the table changes are there to be changed.
    for (const Field& f : Fields) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(Base));
        // Checks presence and not value: a pugixml attribute converts to true when it exists, even
        // if it is empty or 0.
        EXPECT_TRUE(doc.select_node(f.element).node().attribute(f.attribute))
            << f.element << " " << f.attribute;
    }
}

TEST(StoredExtremes, EveryIntegerFieldAtItsExtremesIsRefusedOrBroughtIntoRange)
{
    // Without this, a Base that the reader refuses would let each row pass, since "refused"
    // contains neither extreme. With it, a refusal further down comes from the one edited field.
    ASSERT_NE(readAndPaint(Base), "refused");
    for (const Field& f : Fields) {
        for (const long long extreme : {(long long)INT_MIN, (long long)INT_MAX}) {
            const std::string value = std::to_string(extreme);
            SCOPED_TRACE(std::string(f.element) + " " + f.attribute + "=" + value);
            // One field at a time takes the extreme while the others keep the ordinary values of
            // Base, so the trace above names the field responsible for a failure or a crash.
            const std::string kept = readAndPaint(edited(f.element, f.attribute, value));
            // The whole written text is searched, not just the edited attribute, so an extreme
            // carried over into another field fails too. A refusal passes because the word holds
            // no digits. A capo of 2147483647 passes if it is written back as some smaller number
            // or left out, and fails if those ten digits appear anywhere.
            EXPECT_EQ(kept.find(value), std::string::npos) << "the extreme was kept";
        }
    }
}

// Stricter than the test above: a refusal is no way out here. The reader is called directly, so a
// CoreException would fail the test, and the score stays at hand for its load warnings.
TEST(StoredExtremes, BendsOfEveryKindAtTheMostNegativeAmountAreDrawn)
{
    for (const char* type : BendTypes) {
        SCOPED_TRACE(type);
        // edited() changes a single attribute and returns text, so the result is parsed again to
        // set the three amounts together.
        std::string xml = edited("/kvif/track[1]/bar/voice[1]/beat[1]/note/bend", "type", type);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        pugi::xml_node bend =
            doc.select_node("/kvif/track[1]/bar/voice[1]/beat[1]/note/bend").node();
        // Base already gives its bend all three attributes. That matters because pugixml drops an
        // assignment to an attribute that does not exist.
        for (const char* point : {"origin", "middle", "destination"})
            bend.attribute(point) = "-2147483648";
        std::ostringstream out;
        doc.save(out);
        kv::Score score;
        kv::ScoreSerializer::read(QByteArray::fromStdString(out.str()), score);
        // The three amounts of the bend must be gathered into one warning, not reported one by
        // one. The count of 3 also shows that the whammy of Base, at 0, -100 and 0, was left as it
        // is. The assertion stops the test before the first warning is read from an empty list.
        ASSERT_EQ(score.loadWarnings().size(), 1u);
        EXPECT_EQ(score.loadWarnings()[0],
                  "3 bend or whammy bar amounts were brought within two octaves either way");
        KVRendererStylesheet stylesheet;
        ScorePages pages(score, &stylesheet, PageDisplay, 1.0f);
        // The amounts have been brought into range by now, so this paints what the reader kept,
        // once for each kind of bend.
        EXPECT_FALSE(pages.paintPage(0).isNull());
    }
}
