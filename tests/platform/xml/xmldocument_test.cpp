/*
 * Checks the XML reader end to end: documents come in through a file handle, a file system path, a
 * memory stream or a string, and the tests walk the resulting tree through element lookups. A
 * failed read shows up as a false result, a null root element and an error message rather than as
 * an exception. Because a null element answers further lookups with empty results, the tests can
 * chain calls and check only the last one. The flag given to read and parse decides whether text
 * made only of white space is kept.
 */
#include "utils/xmldocument.h"

#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "filesystem/ramfilesystem.h"

#include <gtest/gtest.h>

#include <cstdlib>

using utils::XMLDocument;
using utils::XMLElement;

namespace {

// Exactly as the document writer produces it: declaration, tabs, line feeds, no attributes.
const char MiscXml[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<MISC>\n"
                       "\t<TracksView>\n"
                       "\t\t<PreferredTrackCount>7</PreferredTrackCount>\n"
                       "\t</TracksView>\n"
                       "</MISC>\n";

// Keeps document order and repeated names, so one vector comparison checks the order, the number
// and the names of the elements together.
std::vector<std::string> names(const std::vector<XMLElement>& elements)
{
    std::vector<std::string> out;
    for (const XMLElement& e : elements)
        out.push_back(e.name());
    return out;
}

TEST(XMLDocument, ReadsTheMiscEntryFromAFileHandle)
{
    filesystem::RAMFileSystem container;
    container.setFileData("/misc.xml", MiscXml);
    filesystem::FileHandle* handle = nullptr;
    ASSERT_TRUE(container.open("/misc.xml", &handle, filesystem::FileSystem::Read));

    XMLDocument doc(&container);
    ASSERT_TRUE(doc.read(handle, false)) << doc.errorMessage();
    // The handle is closed before the tree is walked, so the lookups below also show that the
    // document no longer needs its source after read returns.
    container.close(handle);
    const XMLElement root = doc.rootElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.name(), "MISC");
    EXPECT_TRUE(root.attributes().empty());
    // If TracksView were missing, view would be null and so would the lookup made on it. The
    // single check on count therefore covers both steps.
    const XMLElement view = root.findElementFirst("TracksView");
    const XMLElement count = view.findElementFirst("PreferredTrackCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count.text(), "7");
    EXPECT_EQ(std::atoi(count.text().c_str()), 7);
    EXPECT_EQ(count.parent(), view);
    EXPECT_EQ(view.text(), ""); // white space between elements is not text

    // Through the document's own file system.
    XMLDocument again(&container);
    // The entry was stored as "/misc.xml"; load has to find it without the leading slash.
    EXPECT_TRUE(again.load("misc.xml"));
    EXPECT_EQ(again.rootElement().name(), "MISC");
}

TEST(XMLDocument, GivesCDATATextChildrenAndAttributes)
{
    XMLDocument doc;
    ASSERT_TRUE(doc.parse("<Style>\n"
                          "  <HeaderTemplate><![CDATA[<b>%TITLE%</b> & more]]></HeaderTemplate>\n"
                          "  <FooterTemplate><![CDATA[one]]><![CDATA[two]]></FooterTemplate>\n"
                          "  <SVGFont>notes.svg</SVGFont>\n"
                          "  <!-- a comment -->\n"
                          "  <RendererAttribute name=\"Global/SVGFont\" extra='x &amp; y'>\n"
                          "    <string>jazz</string><rect>10 20 30 40</rect>\n"
                          "  </RendererAttribute>\n"
                          "  <RendererAttribute><int>3</int></RendererAttribute>\n"
                          "  <Mixed>a<![CDATA[b]]>c<i>ignored</i>d</Mixed>\n"
                          "  <Caf\xc3\xa9>&#233;t\xc3\xa9</Caf\xc3\xa9>\n"
                          "</Style>"));
    const XMLElement root = doc.rootElement();
    // Only direct children count: the comment node and the nested string, rect, int and i elements
    // do not appear, while both RendererAttribute elements do.
    EXPECT_EQ(names(root.children()),
              (std::vector<std::string>{"HeaderTemplate", "FooterTemplate", "SVGFont",
                                        "RendererAttribute", "RendererAttribute", "Mixed",
                                        "Caf\xc3\xa9"}));
    EXPECT_EQ(root.firstChild("HeaderTemplate").CDATA(), "<b>%TITLE%</b> & more");
    // Adjacent CDATA sections are joined with nothing between them: "one" and "two" give "onetwo".
    EXPECT_EQ(root.firstChild("FooterTemplate").CDATA(), "onetwo");
    EXPECT_EQ(root.firstChild("SVGFont").text(), "notes.svg");
    EXPECT_EQ(root.firstChild("SVGFont").CDATA(), "");
    // text() joins the element's own text and CDATA in document order, a, b, c, d, and skips what
    // lies inside the child i. CDATA() returns just the b.
    EXPECT_EQ(root.firstChild("Mixed").text(), "abcd");
    EXPECT_EQ(root.firstChild("Mixed").CDATA(), "b");
    // The reference &#233; is U+00E9, which is C3 A9 in UTF-8, so the escaped and the literal
    // letter must come out as the same bytes.
    EXPECT_EQ(root.firstChild("Caf\xc3\xa9").text(), "\xc3\xa9t\xc3\xa9");

    const std::vector<XMLElement> attributes = root.children("RendererAttribute");
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].attribute("name").value(), "Global/SVGFont");
    EXPECT_EQ(attributes[0].attribute("extra").value(), "x & y");
    EXPECT_EQ(attributes[0].attributes().size(), 2u);
    EXPECT_FALSE(attributes[1].hasAttribute("name"));
    // An absent attribute is null, which sets it apart from one present with an empty value.
    EXPECT_TRUE(attributes[1].attribute("name").isNull());
    EXPECT_EQ(names(attributes[0].children()), (std::vector<std::string>{"string", "rect"}));
    EXPECT_EQ(attributes[0].firstChild("rect").text(), "10 20 30 40");
}

TEST(XMLDocument, FindsTheFirstDescendantDepthFirst)
{
    XMLDocument doc;
    ASSERT_TRUE(doc.parse("<r><a><x id='1'><x id='2'/></x></a><x id='3'/><b><x id='4'/></b></r>"));
    const XMLElement root = doc.rootElement();
    // Element 3 is a direct child of r, but 1 comes earlier in document order inside a, so a
    // breadth-first search would fail here by returning 3.
    EXPECT_EQ(root.findElementFirst("x").attribute("id").value(), "1");
    EXPECT_EQ(root.findElementFirst("x").findElementFirst("x").attribute("id").value(), "2");
    EXPECT_EQ(root.firstChild("b").findElementFirst("x").attribute("id").value(), "4");
    EXPECT_FALSE(root.findElementFirst("r")); // not the element itself
    EXPECT_FALSE(root.findElementFirst("missing"));
    EXPECT_FALSE(root.firstChild("a").firstChild("x").firstChild("x").findElementFirst("x"));

    // A deep document is searched without recursion.
    std::string deep;
    // A search using one call frame per level would risk exhausting the stack at 100000 nested
    // elements.
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    deep += "<leaf>ok</leaf>";
    for (int i = 0; i < 100000; ++i)
        deep += "</d>";
    ASSERT_TRUE(doc.parse(deep));
    EXPECT_EQ(doc.rootElement().findElementFirst("leaf").text(), "ok");
}

TEST(XMLDocument, MalformedInputLeavesAnEmptyDocumentAndAReason)
{
    const char* const cases[] = {
        "",
        "just text",
        "<MISC><TracksView></MISC>",
        "<MISC>",
        "<a></b>",
        "<!-- only a comment -->",
        "\xff\xfe\x00",
    };
    for (const char* text : cases) {
        // A new document for each case, so that neither a root nor an error message can carry over
        // from the case before.
        XMLDocument doc;
        EXPECT_FALSE(doc.parse(text)) << text;
        EXPECT_FALSE(doc.rootElement()) << text;
        EXPECT_FALSE(doc.errorMessage().empty()) << text;
        // Every lookup on the null element answers empty.
        const XMLElement none = doc.rootElement();
        EXPECT_EQ(none.name(), "");
        EXPECT_EQ(none.text(), "");
        EXPECT_TRUE(none.children().empty());
        EXPECT_FALSE(none.findElementFirst("x"));
        EXPECT_EQ(none.attribute("x").value(), "");
    }
    XMLDocument doc;
    EXPECT_FALSE(doc.read(nullptr));
    EXPECT_FALSE(doc.load("misc.xml")); // no file system
    // The declaration takes 38 bytes and its line feed one more, so 40 bytes end just after the
    // "<" that opens MISC.
    filesystem::MemoryStream truncated(QByteArray(MiscXml).left(40), false);
    EXPECT_FALSE(doc.read(&truncated));
}

TEST(XMLDocument, KeepsWhiteSpaceTextOnlyWhenAsked)
{
    XMLDocument doc;
    ASSERT_TRUE(doc.parse("<a><b>  </b></a>", false));
    EXPECT_EQ(doc.rootElement().firstChild("b").text(), "");
    // The same document is parsed again: the new tree replaces the old one, and only the flag
    // differs between the two results.
    ASSERT_TRUE(doc.parse("<a><b>  </b></a>", true));
    EXPECT_EQ(doc.rootElement().firstChild("b").text(), "  ");
}

} // namespace
