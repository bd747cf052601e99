// ".style" files and the music font applied to the open views.
#include "app/appmessages.h"
#include "app/xmlstyle.h"
#include "document/documentview.h"
#include "filesystem/ramfilesystem.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "scoredocumenthelper.h"
#include "widgets/scriptedmessagepresenter.h"
#include "windowtesthelper.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Shorthand that lets a test pass the text alone. The fonts folder is then empty and no error text
// is collected, which suits tests that only look at the parsed result.
std::unique_ptr<XmlStyle> parse(const std::string& text, const QString& fontsFolder = {},
                                QString* error = nullptr)
{
    return XmlStyle::parse(text, fontsFolder, error);
}

TEST(XmlStyleTest, TypedValuesSetTheirKeysOverTheDefaults)
{
    // Good and malformed values share one document, so the test also shows that a bad value is
    // dropped by itself and does not fail the parse.
    const auto style = parse(R"(<Style>
        <RendererAttribute name="Global/spaceSizePixel"><int> 8 </int></RendererAttribute>
        <RendererAttribute name="K/float"><float>0.75</float></RendererAttribute>
        <RendererAttribute name="K/bool"><bool>2</bool></RendererAttribute>
        <RendererAttribute name="K/false"><bool>0</bool></RendererAttribute>
        <RendererAttribute name="K/string"><string>Liberation Sans é</string></RendererAttribute>
        <RendererAttribute name="K/point"><point>3 -4</point></RendererAttribute>
        <RendererAttribute name="K/size"><size>30 40 50</size></RendererAttribute>
        <RendererAttribute name="K/rect"><rect>10 20 30 40</rect></RendererAttribute>
        <RendererAttribute name="K/color"><color>255 0 0</color></RendererAttribute>
        <RendererAttribute name="K/last"><int>1</int><float>2.5</float></RendererAttribute>
        <RendererAttribute><int>5</int></RendererAttribute>
        <RendererAttribute name=""><int>5</int></RendererAttribute>
        <RendererAttribute name="K/bad"><int>abc</int><int>4x</int><point>1</point>
            <color>256 0 0</color><color>1 2 -1</color><float>1,5</float><float>nan</float>
            <unknown>3</unknown></RendererAttribute>
        <Unknown><int>3</int></Unknown>
    </Style>)");
    ASSERT_NE(style, nullptr);
    const KVRendererStylesheet& s = style->stylesheet();
    // The text was " 8 ", so blanks around a number are accepted.
    EXPECT_EQ(s.intValue("Global/spaceSizePixel"), 8);
    EXPECT_FLOAT_EQ(s.floatValue("K/float"), 0.75f);
    // The stored text is 2, so a bool is not limited to 0 and 1.
    EXPECT_TRUE(s.boolValue("K/bool"));
    // The type is checked because a false value alone would not tell a stored false from an absent
    // key.
    EXPECT_EQ(s.type("K/false"), StyleBool);
    // The second argument is true, so a false result has to come from the stored 0.
    EXPECT_FALSE(s.boolValue("K/false", true));
    EXPECT_EQ(s.stringValue("K/string"), QStringLiteral("Liberation Sans é"));
    EXPECT_EQ(s.pointValue("K/point"), QPoint(3, -4));
    EXPECT_EQ(s.sizeValue("K/size"), QSize(30, 40)); // further numbers are ignored
    // The four numbers are x, y, width and height, not two corners. QRect's right edge is 10 + 30
    // - 1 = 39 and its bottom edge 20 + 40 - 1 = 59, which the next checks pin down.
    const QRect rect = s.rectValue("K/rect");
    EXPECT_EQ(rect, QRect(10, 20, 30, 40));
    EXPECT_EQ(rect.right(), 39);
    EXPECT_EQ(rect.bottom(), 59);
    // Three numbers are enough for a colour; its alpha is then 255.
    EXPECT_EQ(s.colorValue("K/color"), QColor(255, 0, 0, 255));
    // K/last holds an int and then a float. The later element replaces both the value and the
    // type, so the key ends up as the float 2.5.
    EXPECT_EQ(s.type("K/last"), StyleFloat);
    EXPECT_FLOAT_EQ(s.floatValue("K/last"), 2.5f);
    // No child of K/bad is usable: letters in or after a number, a point with one coordinate,
    // colour parts outside 0 to 255, a decimal comma, nan and an unknown element. The key is
    // therefore not created, not even with a zero value.
    EXPECT_EQ(s.type("K/bad"), StyleUnknown);
    // An attribute with no name or an empty one is skipped rather than stored under the empty key.
    EXPECT_EQ(s.type(""), StyleUnknown);

    // Every other key keeps its built-in default.
    const KVRendererStylesheet defaults;
    EXPECT_EQ(s.svgFont(), defaults.svgFont());
    // Nine keys are new: float, bool, false, string, point, size, rect, color and last.
    // Global/spaceSizePixel replaces a default and K/bad is never stored, so neither raises the
    // count. A key added to the document above has to be added to this number too.
    EXPECT_EQ(s.count(), defaults.count() + 9);
    for (int i = 0; i < defaults.count(); ++i) {
        const QString key = defaults.keyAt(i);
        // The one default key the document overrides is left out, as its value was checked above.
        if (key != QLatin1String("Global/spaceSizePixel")) {
            EXPECT_EQ(s.type(key), defaults.type(key)) << key.toStdString();
        }
    }
    // The template kinds run from 0 to 3. A style that names no template returns empty text for
    // each of them.
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_TRUE(style->templateText(kind).empty());
}

// Elements take effect in the order they are written, so the last of two that set the same thing
// wins. The second document swaps the font elements to show that neither has a fixed priority.
TEST(XmlStyleTest, TemplatesAndMusicFontFollowDocumentOrder)
{
    const auto style = parse(R"(<Style>
        <HeaderTemplate><![CDATA[first]]></HeaderTemplate>
        <FirstFooterTemplate><![CDATA[<b>%title%</b>]]></FirstFooterTemplate>
        <HeaderTemplate><![CDATA[second]]></HeaderTemplate>
        <FooterTemplate>plain text is not a template</FooterTemplate>
        <RendererAttribute name="Global/SVGFont"><string>:/renderer/resources/notes_jazz.svg</string></RendererAttribute>
        <SVGFont> jazz.svg </SVGFont>
    </Style>)",
                             QStringLiteral("/fonts"));
    ASSERT_NE(style, nullptr);
    // The document has no such element, so the text is empty.
    EXPECT_EQ(style->templateText(XmlStyle::FirstHeader), "");
    EXPECT_EQ(style->templateText(XmlStyle::FirstFooter), "<b>%title%</b>");
    // "first" was written earlier and is replaced, not appended to.
    EXPECT_EQ(style->templateText(XmlStyle::Header), "second");
    // The element is present, but its text is not in a CDATA section and so is not taken.
    EXPECT_EQ(style->templateText(XmlStyle::Footer), "");
    // A kind outside 0 to 3 returns empty text instead of reading past the templates.
    EXPECT_EQ(style->templateText(7), "");
    // The blanks around " jazz.svg " are cut before the name is joined to the folder with a slash.
    EXPECT_EQ(style->musicFontPath(), QStringLiteral("/fonts/jazz.svg"));
    EXPECT_EQ(style->stylesheet().svgFont(), QStringLiteral("/fonts/jazz.svg"));

    // A later attribute overrides the font; without a fonts folder the name stays alone.
    const auto reversed = parse(R"(<Style><SVGFont>jazz.svg</SVGFont>
        <RendererAttribute name="Global/SVGFont"><string>:/renderer/resources/notes_jazz.svg</string></RendererAttribute>
        </Style>)");
    ASSERT_NE(reversed, nullptr);
    // The music font path comes from the SVGFont element alone. The later attribute changes the
    // stylesheet's font below but leaves this path as it was.
    EXPECT_EQ(reversed->musicFontPath(), QStringLiteral("jazz.svg"));
    EXPECT_EQ(reversed->stylesheet().svgFont(),
              QStringLiteral(":/renderer/resources/notes_jazz.svg"));
}

// One rule serves both uses of a name: the function is called directly, and the same name is then
// sent through a style's SVGFont element.
TEST(XmlStyleTest, OnlyPlainFileNamesAreFontsAndStyleNames)
{
    struct Case
    {
        const char* name;
        bool plain;
    };
    // A name is refused when it is empty, is exactly "." or "..", or contains a slash or a
    // backslash. Dots alone do not matter, so "..svg" is a plain name, and so is one with a blank
    // inside.
    const Case cases[] = {{"jazz.svg", true},  {"Jazz Style", true}, {"..svg", true},
                          {"", false},         {".", false},         {"..", false},
                          {"../x.svg", false}, {"a/b.svg", false},   {"/etc/x.svg", false},
                          {"a\\b.svg", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XmlStyle::isPlainFileName(QString::fromUtf8(c.name)), c.plain);
        const auto style =
            parse(QStringLiteral("<Style><SVGFont>%1</SVGFont></Style>").arg(c.name).toStdString(),
                  QStringLiteral("/fonts"));
        // A refused font name does not refuse the style. The parse succeeds, the font path stays
        // empty and the stylesheet keeps its default font.
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->musicFontPath().isEmpty(), !c.plain);
        EXPECT_EQ(style->stylesheet().svgFont(),
                  c.plain ? QStringLiteral("/fonts/") + c.name
                          : QStringLiteral(":/renderer/resources/notes.svg"));
    }
}

TEST(XmlStyleTest, DocumentsThatAreNotStylesAreRefused)
{
    // In turn: a well-formed document with another root, a style that is cut off, empty text, and
    // text that is no XML.
    for (const char* text : {"<Styles><HeaderTemplate><![CDATA[x]]></HeaderTemplate></Styles>",
                             "<Style><HeaderTemplate>", "", "not xml at all"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_EQ(parse(text, {}, &error), nullptr);
        // Only the start of the message is compared, so what follows it may differ between the
        // cases.
        EXPECT_TRUE(error.startsWith("not a stylesheet")) << error.toStdString();
    }
}

// Each test starts with two open views whose templates and stylesheet hold recognisable values, so
// it can tell what a style replaced from what it left alone.
class WindowStylesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings outlive a window, so they are cleared before the new one is started and can
        // read them.
        QSettings().clear();
        window = makeStartedWindow();
        for (const char* name : {"a.kvx", "b.kvx"}) {
            DocumentView* view = window->addDocumentView(makeScoreDocument(name), nullptr);
            // A fatal failure in SetUp keeps the test body from running, so the tests may use both
            // entries of views without checking them.
            ASSERT_NE(view, nullptr);
            views << view;
            kv::Score* score = view->document()->score();
            // Each kind gets its own text, "old 0" to "old 3", so a template written to the wrong
            // kind shows up as well.
            for (int kind = 0; kind < 4; ++kind)
                score->setHeaderAndFooter(kind, "old " + std::to_string(kind));
            // A key the user changed in the view's own stylesheet.
            view->renderer()->stylesheet()->setIntValue("Global/spaceSizePixel", 9);
        }
    }

    // Reads the template back from the score's model, where a style has to arrive, and not from
    // the style or the view.
    std::string templateOf(DocumentView* view, int kind)
    {
        return view->document()->score()->modelPrivate()->headerAndFooter(kind);
    }

    // A copy of a compiled-in music font in `folder` (by default the user's data folder, one
    // of the folders fonts are read from).
    QString fontFile(const QString& name, const QString& folder = fontsFolder())
    {
        // The folder may not exist yet, and QFile::copy does not create it.
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        // QFile::copy refuses to overwrite, so a file left by an earlier test has to go first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(":/renderer/resources/notes_jazz.svg"), path));
        return path;
    }

    std::unique_ptr<KorvalinWindow> window;
    // Plain pointers to views that live in the window. They dangle once their tab is closed or the
    // window is gone.
    QVector<DocumentView*> views;
    static QString fontsFolder() { return Korvalin::userDataPath() + QStringLiteral("/Fonts"); }

    // Styles are looked up here as "Styles/<name>.style", so the tests need no style files on
    // disk.
    filesystem::RAMFileSystem files;
    // A real folder that is not one of the font folders. It is removed together with the fixture.
    QTemporaryDir elsewhere;
};

TEST_F(WindowStylesTest, StyleWithOnlyAHeaderChangesOnlyThatTemplate)
{
    files.setFileData("Styles/Header Only.style",
                      "<Style><HeaderTemplate><![CDATA[%TITLE% - new]]></HeaderTemplate></Style>");
    // The caller gives the bare name; the folder and the extension are added by the lookup.
    ASSERT_TRUE(window->loadStyle(QStringLiteral("Header Only"), &files));
    for (DocumentView* view : views) {
        EXPECT_EQ(templateOf(view, 0), "old 0");
        EXPECT_EQ(templateOf(view, 1), "old 1");
        EXPECT_EQ(templateOf(view, 2), "%TITLE% - new");
        EXPECT_EQ(templateOf(view, 3), "old 3");
        // The style is the whole stylesheet: the view's own change gives way to the default.
        EXPECT_EQ(view->stylesheet().intValue("Global/spaceSizePixel"),
                  KVRendererStylesheet().intValue("Global/spaceSizePixel"));
        // The addresses are compared: the renderer has to work on the view's own stylesheet
        // object, or later changes made through one would not show in the other.
        EXPECT_EQ(view->renderer()->stylesheet(), &view->stylesheet());
    }
    // Each view needs its own stylesheet, or changing a key in one view would change the other
    // too.
    EXPECT_NE(&views[0]->stylesheet(), &views[1]->stylesheet());
}

TEST_F(WindowStylesTest, BadOrMissingStylesChangeNothing)
{
    files.setFileData("Styles/Wrong Root.style",
                      "<Styles><HeaderTemplate><![CDATA[x]]></HeaderTemplate></Styles>");
    files.setFileData("Styles/Broken.style", "<Style><HeaderTemplate><![CDATA[x]]>");
    // The content of this file is valid, so its refusal below cannot come from the parsing.
    files.setFileData("Styles/sub/Nested.style",
                      "<Style><HeaderTemplate><![CDATA[x]]></HeaderTemplate></Style>");
    for (const char* name :
         {"Wrong Root", "Broken", "Missing", "sub/Nested", "../Styles/Broken", "", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(window->loadStyle(QString::fromUtf8(name), &files));
        for (DocumentView* view : views) {
            for (int kind = 0; kind < 4; ++kind)
                EXPECT_EQ(templateOf(view, kind), "old " + std::to_string(kind));
            // SetUp's 9 has to survive. A failed load must not even reset the stylesheet to its
            // defaults.
            EXPECT_EQ(view->stylesheet().intValue("Global/spaceSizePixel"), 9);
        }
    }
    // With no file system at all the call reports failure like any other.
    EXPECT_FALSE(window->loadStyle(QStringLiteral("Broken"), nullptr));
}

TEST_F(WindowStylesTest, StyleWithoutOpenViewsIsOnlyRead)
{
    auto empty = makeStartedWindow();
    files.setFileData("Styles/Font.style", "<Style><SVGFont>jazz.svg</SVGFont></Style>");
    // The result tells whether the style could be read, not whether a view took it.
    EXPECT_TRUE(empty->loadStyle(QStringLiteral("Font"), &files));
    EXPECT_EQ(empty->documentViewCount(), 0);
}

TEST_F(WindowStylesTest, StyleFontIsLoadedByEveryViewAndKeptByLaterChanges)
{
    // The file has to be in place before the style is applied, since that is when the views load
    // it.
    const QString path = fontFile(QStringLiteral("jazz.svg"));
    const auto style = XmlStyle::parse("<Style><SVGFont>jazz.svg</SVGFont></Style>", fontsFolder());
    ASSERT_NE(style, nullptr);
    window->applyStyle(*style);
    // The path is static, so one value serves all views.
    EXPECT_EQ(DocumentView::musicFontPath(), path);
    for (DocumentView* view : views) {
        EXPECT_EQ(view->renderer()->svgFontPath(), path);
        // A change to an unrelated key must not bring the default font back.
        view->renderer()->stylesheet()->setIntValue("Global/spaceSizePixel", 7);
        EXPECT_EQ(view->renderer()->svgFontPath(), path);
    }

    // A font outside the font folders is not read: the views keep the default font.
    fontFile(QStringLiteral("jazz.svg"), elsewhere.path());
    const auto outside =
        XmlStyle::parse("<Style><SVGFont>jazz.svg</SVGFont></Style>", elsewhere.path());
    // The file exists and its name is plain, so only its folder can be the reason it is not
    // loaded. The views also drop the font of the earlier style instead of keeping it.
    window->applyStyle(*outside);
    for (DocumentView* view : views)
        EXPECT_EQ(view->renderer()->svgFontPath(),
                  QStringLiteral(":/renderer/resources/notes.svg"));
}

TEST_F(WindowStylesTest, ChosenFontRedrawsEveryView)
{
    const QString defaultFont = views[0]->renderer()->svgFontPath();
    // A set size keeps the images taken before and after the change comparable.
    window->resize(900, 700);
    window->show();
    QVector<QImage> before;
    for (DocumentView* view : views)
        before << view->renderer()->grab().toImage();

    ScriptedMessagePresenter& presenter = freshAppMessages();
    presenter.enqueueFileName(QString()); // cancelled: nothing changes
    window->loadSVGFont();
    // This is an assertion because the next lines read the first entry.
    ASSERT_EQ(presenter.fileDialogs().size(), 1);
    EXPECT_EQ(presenter.fileDialogs()[0].caption, QStringLiteral("Select font file"));
    EXPECT_EQ(presenter.fileDialogs()[0].filter, QStringLiteral("SVG file (*.svg)"));
    for (DocumentView* view : views)
        EXPECT_EQ(view->renderer()->svgFontPath(), defaultFont);

    // A file the user chooses is read wherever it lies.
    const QString path = fontFile(QStringLiteral("chosen.svg"), elsewhere.path());
    presenter.enqueueFileName(path);
    window->loadSVGFont();
    EXPECT_EQ(DocumentView::musicFontPath(), path);
    QFile jazz(path);
    ASSERT_TRUE(jazz.open(QIODevice::ReadOnly));
    for (int i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(i);
        DocumentView* view = views[i];
        EXPECT_EQ(view->renderer()->svgFontPath(), path);
        EXPECT_EQ(view->stylesheet().svgFont(), path);
        // Latin-1 maps each byte to one character, so this compares the renderer's data with the
        // file byte for byte.
        EXPECT_EQ(view->renderer()->svgFontData(), QString::fromLatin1(jazz.readAll()));
        // readAll leaves the position at the end. Without going back, the second view would be
        // compared with empty text.
        jazz.seek(0);
        // The clef and the tablature sign are the jazz font's now.
        const QImage after = view->renderer()->grab().toImage();
        ASSERT_FALSE(after.isNull());
        // Images of different sizes would differ anyway. With equal sizes, the difference below
        // has to come from what is drawn.
        ASSERT_EQ(after.size(), before[i].size());
        EXPECT_NE(after, before[i]);
        // A later change of another key keeps the chosen font.
        view->renderer()->stylesheet()->setIntValue("Global/spaceSizePixel", 7);
        EXPECT_EQ(view->renderer()->svgFontPath(), path);
    }
    // Changing the font must not leave the renderer disabled.
    EXPECT_TRUE(window->activeDocumentView()->renderer()->isEnabled());
}

} // namespace
