#include "app/isolatedenvironment.h"
#include "app/windowtesthelper.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "featurekit/featurecontext.h"
#include "featurekit/korvalinwindowform.h"
#include "features/gotodialog.h"
#include "features/printfeature.h"
#include "features/sectionfeature.h"
#include "kv/attributeids.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/pagesetup.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "kv/scoremodel.h"
#include "kv/scoreproperty.h"
#include "os/usersettings.h"
#include "renderer/kvrenderer.h"
#include "showndialog.h"
#include "support/scorebuilder.h"
#include "support/webenginesandbox.h"
#include "widgets/customcombobox.h"
#include "widgets/scriptedmessagepresenter.h"
#include "wyn/conductor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SectionMark
{
    int bar;
    std::string letter;
    std::string text;
};

// A loaded document of `bars` bars of one guitar track, with sections at the given bars.
Document* makeSectionDocument(int bars, const std::vector<SectionMark>& sections,
                              bool anacrusis = false, int orientation = 0)
{
    kv::registerScoreImporters();
    testsupport::ScoreBuilder builder;
    builder.bars(bars);
    builder.track("e-gtr6", "Lead").fill(0, bars - 1, "4@1:0 4@2:3 4@3:2 4@1:5");
    for (const SectionMark& mark : sections)
        builder.section(mark.bar, mark.letter, mark.text);
    if (anacrusis)
        builder.anacrusis();
    std::unique_ptr<kv::Score> score = builder.build();
    kv::PageSetup setup = score->modelPrivate()->pageSetup();
    setup.orientation = orientation;
    score->modelPrivate()->setPageSetup(setup);
    auto document = testsupport::loadedDocument(*score, Korvalin::instance());
    if (!document)
        return nullptr;
    document->setFullFileName(QStringLiteral("/scores/sections.kvx"));
    document->setOrigin(Document::OpenedFile);
    document->setState(Document::Loaded);
    return document.release();
}

// Triggers `action` and lets `answer` handle the modal dialog of type D it opens. False when no
// such dialog appeared (any other dialog is then closed so that the test goes on).
template <typename D>
bool answerDialog(QAction* action, const std::function<void(D&)>& answer)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (D* dialog = shownDialog<D>()) {
            seen = true;
            answer(*dialog);
        } else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            other->reject();
        }
    });
    action->trigger();
    return seen;
}

class SectionsAndPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        userSettings().clear();
        window = makeStartedWindow();
        window->resize(1000, 700);
    }

    DocumentView* open(Document* document)
    {
        EXPECT_NE(document, nullptr);
        DocumentView* view = window->addDocumentView(document, nullptr);
        window->updateUi(true);
        return view;
    }

    // The section entries of the window's menu, in menu order.
    QStringList menuEntries() const
    {
        QStringList texts;
        bool afterSeparator = false;
        for (const QAction* entry : ui().menuSection->actions()) {
            if (afterSeparator)
                texts << entry->text();
            afterSeparator = afterSeparator || entry->isSeparator();
        }
        return texts;
    }

    Ui::KorvalinWindow& ui() const { return *window->ui(); }
    SectionFeature& sections() { return *window->feature<SectionFeature>(); }
    PrintFeature& printing() { return *window->feature<PrintFeature>(); }
    kv::ScoreCursor& cursor(DocumentView* view) { return *view->scoreCursor(); }

    std::unique_ptr<KorvalinWindow> window;
};

// ---- Section menu -----------------------------------------------------------------------------

TEST_F(SectionsAndPrintTest, SectionMenuLabelsEachKindOfMarker)
{
    DocumentView* view = open(makeSectionDocument(
        8, {{1, "A", "Intro"}, {2, "B", ""}, {3, "", "Solo & Outro"}, {4, "", ""}}));
    // After the window's go-to, previous, next and separator; "&" doubled for the menu.
    EXPECT_EQ(menuEntries(), QStringList({"[A] Intro", "[B]", "Solo && Outro", "<Bar:5>"}));
    EXPECT_EQ(sections().sectionActions().keys(), QList<int>({1, 2, 3, 4}));

    // With a pick-up bar, bar index 4 is shown as bar 4.
    view->document()->score()->masterTrack()->setAnacrusis(true);
    EXPECT_EQ(menuEntries().last(), QStringLiteral("<Bar:4>"));

    // Choosing an entry goes to its bar.
    sections().sectionActions().value(3)->trigger();
    EXPECT_EQ(cursor(view).barIndex(), 3);
    EXPECT_EQ(cursor(view).beatIndex(), 0);

    // A score that numbers its bars itself (an excerpt from bar 84) is labelled by its numbers.
    kv::MasterTrack* master = view->document()->score()->masterTrack();
    for (int bar = 0; bar < master->masterBarCount(); ++bar)
        master->masterBar(bar)->setAttribute(kv::attr::MasterBarNumber, utils::Variant(84 + bar));
    master->setAnacrusis(false);
    EXPECT_EQ(menuEntries().last(), QStringLiteral("<Bar:88>"));
}

TEST_F(SectionsAndPrintTest, SectionMenuFollowsTheScore)
{
    DocumentView* view = open(makeSectionDocument(30, {{3, "A", "Verse"}, {20, "C", "Coda"}}));
    kv::Score& score = *view->document()->score();

    // A new marker between two others takes its place in bar order.
    score.masterTrack()->masterBar(10)->setSection({"B", "Chorus"});
    EXPECT_EQ(menuEntries(), QStringList({"[A] Verse", "[B] Chorus", "[C] Coda"}));
    score.masterTrack()->masterBar(10)->setSection({"B", "Bridge"});
    EXPECT_EQ(menuEntries(), QStringList({"[A] Verse", "[B] Bridge", "[C] Coda"}));
    score.masterTrack()->masterBar(3)->unsetSection();
    EXPECT_EQ(menuEntries(), QStringList({"[B] Bridge", "[C] Coda"}));

    // Bars removed or inserted before a section move its entry with it: one bar and several.
    score.removeBars(0, 1);
    score.removeBars(0, 2);
    QTest::qWait(0);
    EXPECT_EQ(sections().sectionActions().keys(), QList<int>({7, 17}));
    score.insertBars(0, 1);
    score.insertBars(0, 3);
    EXPECT_EQ(sections().sectionActions().keys(), QList<int>({11, 21}));
    sections().sectionActions().value(21)->trigger();
    EXPECT_EQ(cursor(view).barIndex(), 21);
    EXPECT_EQ(score.masterTrack()->masterBar(21)->section()->text, "Coda");

    // The menu empties when the last tab closes, and the old score is not followed any more.
    view->document()->setModified(false);
    window->closeViewDocument(view);
    EXPECT_TRUE(menuEntries().isEmpty());
    EXPECT_FALSE(ui().actionGoto->isEnabled());
}

// ---- Previous and next ------------------------------------------------------------------------

TEST_F(SectionsAndPrintTest, PreviousAndNextFromTheCursorOrThePlayingBar)
{
    DocumentView* view = open(makeSectionDocument(20, {{4, "A", ""}, {8, "B", ""}, {12, "C", ""}}));
    kv::ScoreCursor& at = cursor(view);
    QAction* previous = ui().actionPreviousSection;
    QAction* next = ui().actionNextSection;

    // Before the first section: previous is off, next goes to the first section.
    ASSERT_EQ(at.barIndex(), 0);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    previous->trigger();
    EXPECT_EQ(at.barIndex(), 0);
    next->trigger();
    EXPECT_EQ(at.barIndex(), 4);
    // At the first section: previous is off and does nothing.
    EXPECT_FALSE(previous->isEnabled());
    previous->trigger();
    EXPECT_EQ(at.barIndex(), 4);
    next->trigger();
    next->trigger();
    EXPECT_EQ(at.barIndex(), 12);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    next->trigger();
    EXPECT_EQ(at.barIndex(), 12);
    previous->trigger();
    EXPECT_EQ(at.barIndex(), 8);

    // While playing, the bar being played is the starting point.
    sections().setContext(Playing);
    ASSERT_TRUE(view->document()->conductor()->seekTo(10, utils::rational(0)));
    sections().previousSectionTriggered();
    EXPECT_EQ(at.barIndex(), 8);
    ASSERT_TRUE(view->document()->conductor()->seekTo(5, utils::rational(0)));
    sections().nextSectionTriggered();
    EXPECT_EQ(at.barIndex(), 8);
    ASSERT_TRUE(view->document()->conductor()->seekTo(13, utils::rational(0)));
    sections().nextSectionTriggered();
    EXPECT_EQ(at.barIndex(), 8);
}

TEST_F(SectionsAndPrintTest, WithoutSectionsOnlyGoToIsOffered)
{
    open(makeSectionDocument(6, {}));
    EXPECT_TRUE(menuEntries().isEmpty());
    EXPECT_TRUE(ui().actionGoto->isEnabled());
    EXPECT_FALSE(ui().actionPreviousSection->isEnabled());
    EXPECT_FALSE(ui().actionNextSection->isEnabled());
}

// ---- Go to ------------------------------------------------------------------------------------

TEST_F(SectionsAndPrintTest, GoToOffersTheBarsAsTheUserNumbersThem)
{
    struct Case
    {
        bool anacrusis;
        int minimum;
        int maximum;
        int shownCursorBar;  // the cursor stands on bar index 2
        int shownSectionBar; // the section at bar index 5
    };
    for (const Case& c : {Case{false, 1, 12, 3, 6}, Case{true, 0, 11, 2, 5}}) {
        SCOPED_TRACE(c.anacrusis ? "anacrusis" : "no anacrusis");
        DocumentView* view = open(makeSectionDocument(12, {{5, "A", "Rock & Roll"}}, c.anacrusis));
        cursor(view).setBarIndex(2);
        userSettings().setValue(GotoDialog::StateKey, true);

        const bool shown = answerDialog<GotoDialog>(ui().actionGoto, [&](GotoDialog& dialog) {
            EXPECT_EQ(dialog.barSpinBox()->minimum(), c.minimum);
            EXPECT_EQ(dialog.barSpinBox()->maximum(), c.maximum);
            EXPECT_EQ(dialog.barSpinBox()->value(), c.shownCursorBar);
            EXPECT_TRUE(dialog.barRadioButton()->isChecked());
            EXPECT_TRUE(dialog.sectionRadioButton()->isEnabled());
            ASSERT_EQ(dialog.sectionComboBox()->count(), 1);
            EXPECT_EQ(dialog.sectionComboBox()->itemText(0), QStringLiteral("[A] Rock & Roll"));
            EXPECT_EQ(dialog.sectionComboBox()->itemData(0).toInt(), c.shownSectionBar);
            dialog.barSpinBox()->setValue(c.maximum);
            dialog.accept();
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(cursor(view).barIndex(), 11) << "the last bar";

        // The section choice goes to the section's bar and is remembered.
        answerDialog<GotoDialog>(ui().actionGoto, [](GotoDialog& dialog) {
            dialog.sectionRadioButton()->setChecked(true);
            dialog.accept();
        });
        EXPECT_EQ(cursor(view).barIndex(), 5);
        EXPECT_FALSE(userSettings().value(GotoDialog::StateKey).toBool());
        window->closeViewDocument(view);
    }
}

TEST_F(SectionsAndPrintTest, GoToDialogStateAndItsOwnRules)
{
    // The section choice used last time comes back, and cancelling stores the choice too.
    userSettings().setValue(GotoDialog::StateKey, false);
    {
        GotoDialog dialog;
        dialog.addSection(QStringLiteral("[A]"), 3);
        dialog.addSection(QStringLiteral("[B]"), 7);
        dialog.setMaximum(20);
        dialog.restoreState();
        EXPECT_TRUE(dialog.sectionRadioButton()->isChecked());
        EXPECT_TRUE(dialog.sectionComboBox()->isEnabled());
        EXPECT_FALSE(dialog.barSpinBox()->isEnabled());
        // A bar that starts no section keeps the chosen entry.
        dialog.setBar(7);
        dialog.setBar(9);
        EXPECT_EQ(dialog.sectionComboBox()->currentIndex(), 1);
        EXPECT_EQ(dialog.selectedBar(), 7);
        dialog.barRadioButton()->setChecked(true);
        EXPECT_EQ(dialog.selectedBar(), 9);
        dialog.reject();
    }
    EXPECT_TRUE(userSettings().value(GotoDialog::StateKey).toBool());

    // Without sections the bar number is forced and stored, whatever was used last time.
    userSettings().setValue(GotoDialog::StateKey, false);
    {
        GotoDialog dialog;
        dialog.restoreState();
        EXPECT_TRUE(dialog.barRadioButton()->isChecked());
        EXPECT_FALSE(dialog.sectionRadioButton()->isEnabled());
        EXPECT_FALSE(dialog.sectionComboBox()->isEnabled());
    }
    EXPECT_TRUE(userSettings().value(GotoDialog::StateKey).toBool());

    // A choice stored empty (by hand) reads as the default, the bar number.
    userSettings().setValue(GotoDialog::StateKey, QString());
    {
        GotoDialog dialog;
        dialog.addSection(QStringLiteral("[A]"), 3);
        dialog.setMaximum(20);
        dialog.restoreState();
        EXPECT_TRUE(dialog.barRadioButton()->isChecked());
        EXPECT_TRUE(dialog.sectionRadioButton()->isEnabled());
    }
}

// ---- Printing ---------------------------------------------------------------------------------

TEST_F(SectionsAndPrintTest, WithoutADocumentNothingPrints)
{
    EXPECT_FALSE(ui().actionFilePrint->isEnabled());
    EXPECT_FALSE(ui().actionFilePrintPreview->isEnabled());
    EXPECT_EQ(printing().makePrinter(), nullptr);
    printing().print();
    printing().preview();
    EXPECT_EQ(shownDialog<QDialog>(), nullptr);
    EXPECT_EQ(ui().actionFilePrintPreview->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(ui().actionFilePrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
}

// A string of a PDF's document information ("/Title (...)"): a literal string, in UTF-16 when it
// starts with a byte-order mark.
QString pdfInformation(const QByteArray& pdf, const QByteArray& key)
{
    const qsizetype at = pdf.indexOf("/" + key + " (");
    if (at < 0)
        return {};
    QByteArray bytes;
    for (qsizetype i = at + key.size() + 3; i < pdf.size() && pdf[i] != ')'; ++i)
        bytes += pdf[i] == '\\' && i + 1 < pdf.size() ? pdf[++i] : pdf[i];
    if (bytes.startsWith("\xFE\xFF")) {
        QString text;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            text += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
        return text;
    }
    return QString::fromLatin1(bytes);
}

TEST_F(SectionsAndPrintTest, PrintsTheLaidOutPagesToAPdfPrinter)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("score.pdf"));
    for (const int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        DocumentView* view = open(makeSectionDocument(60, {}, false, orientation));
        // The PDF names the score by its title, or by its file when it has none.
        const QString title = orientation == 0 ? QStringLiteral("Harbour Lights") : QString();
        view->document()->score()->setProperty(kv::ScoreProperty::Title, title.toStdString());
        const int pages = view->renderer()->pageCount();
        ASSERT_GE(pages, 2);
        EXPECT_TRUE(ui().actionFilePrint->isEnabled());

        const bool shown = answerDialog<QPrintDialog>(ui().actionFilePrint, [&](QPrintDialog& d) {
            QPrinter* printer = d.printer();
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Print Active Score"));
            EXPECT_EQ(printer->printRange(), QPrinter::PageRange);
            EXPECT_EQ(printer->fromPage(), 1);
            EXPECT_EQ(printer->toPage(), pages);
            EXPECT_EQ(d.maxPage(), pages);
            EXPECT_EQ(printer->pageLayout().orientation(),
                      orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
            EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            d.QDialog::accept();
        });
        ASSERT_TRUE(shown);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.count("/Type /Page\n"), pages);
        // A4 in points, turned for landscape.
        EXPECT_TRUE(bytes.contains(orientation == 1 ? "/MediaBox [0 0 842.000000 595.000000]"
                                                    : "/MediaBox [0 0 595.000000 842.000000]"));
        EXPECT_EQ(pdfInformation(bytes, "Creator").toStdString(), "Plenora Player");
        EXPECT_EQ(pdfInformation(bytes, "Title").toStdString(),
                  title.isEmpty() ? "sections.kvx" : title.toStdString());
        file.remove();
        window->closeViewDocument(view);
    }
}

TEST_F(SectionsAndPrintTest, TheCursorComesBackAfterTheDialog)
{
    DocumentView* view = open(makeSectionDocument(8, {}));
    kv::ScoreCursor& at = cursor(view);
    ASSERT_TRUE(at.moveToTrackAndBarIndex(0, 3));
    ASSERT_TRUE(at.setBeatIndex(2));

    // Cancelled, with the cursor moved while the dialog was open.
    EXPECT_TRUE(answerDialog<QPrintDialog>(ui().actionFilePrint, [&](QPrintDialog& dialog) {
        at.moveToTrackAndBarIndex(0, 6);
        dialog.reject();
    }));
    EXPECT_EQ(at.barIndex(), 3);
    EXPECT_EQ(at.beatIndex(), 2);

    // After the last beat of a bar there is no beat: the bar is kept.
    ASSERT_TRUE(at.moveToTrackAndBarIndex(0, 5));
    ASSERT_TRUE(at.invalidateBeat());
    EXPECT_TRUE(answerDialog<QPrintDialog>(ui().actionFilePrint, [&](QPrintDialog& dialog) {
        at.moveToTrackAndBarIndex(0, 1);
        dialog.reject();
    }));
    EXPECT_EQ(at.barIndex(), 5);
}

TEST_F(SectionsAndPrintTest, PreviewShowsEveryPage)
{
    DocumentView* view = open(makeSectionDocument(60, {}, false, 1));
    const int pages = view->renderer()->pageCount();
    EXPECT_TRUE(answerDialog<QPrintPreviewDialog>(
        ui().actionFilePrintPreview, [&](QPrintPreviewDialog& dialog) {
            QTest::qWait(50);
            auto* preview = dialog.findChild<QPrintPreviewWidget*>();
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->pageCount(), pages);
            EXPECT_EQ(preview->orientation(), QPageLayout::Landscape);
            dialog.reject();
        }));
}

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    env.apply();
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
