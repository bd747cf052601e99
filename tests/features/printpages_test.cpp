// Prints an example score from the main window on a real X server (run under xvfb-run): the
// print preview is pictured (print-preview.png beside the tests) and its pages counted, and the
// PDF printed through the print dialog is turned into pictures with pdftoppm and compared with
// the pages render-score paints.
#include "app/isolatedenvironment.h"
#include "app/windowpictures.h"
#include "app/windowtesthelper.h"
#include "document/documentview.h"
#include "featurekit/korvalinwindowform.h"
#include "kv/scoreio.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "scorefile.h"
#include "scorepages.h"
#include "showndialog.h"
#include "support/webenginesandbox.h"
#include "widgets/scriptedmessagepresenter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

const QString ExampleName = QStringLiteral("harbour-lights.kvx");

QString outputPath(const QString& name)
{
    return qEnvironmentVariable("PLENORA_SCREENSHOT_DIR") + QStringLiteral("/print-") + name +
           QStringLiteral(".png");
}

// Grey levels of a picture, white where it is transparent.
QImage greyOnWhite(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

struct Difference
{
    double meanLevel = 0; // mean absolute difference of grey levels, 0..255
    // Inked pixels of either picture with no mark near them in the other. Printing draws staff
    // lines and diagrams black where the screen draws them grey, so a mark is any clear grey.
    double inkShare = 0;
};

constexpr int Ink = 110;
constexpr int Mark = 200;

// Whether `image` has a mark within one pixel of (x, y).
bool markNear(const QImage& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() &&
                image.constScanLine(py)[px] < Mark)
                return true;
        }
    return false;
}

Difference compare(const QImage& a, const QImage& b)
{
    const int width = std::min(a.width(), b.width());
    const int height = std::min(a.height(), b.height());
    double sum = 0;
    long long inked = 0;
    long long alone = 0;
    for (int y = 0; y < height; ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            sum += std::abs(int(ra[x]) - int(rb[x]));
            if (ra[x] < Ink) {
                ++inked;
                alone += !markNear(b, x, y);
            }
            if (rb[x] < Ink) {
                ++inked;
                alone += !markNear(a, x, y);
            }
        }
    }
    return {sum / (double(width) * height), inked ? double(alone) / double(inked) : 0.0};
}

// The pages of a PDF file as grey pictures at 96 dots per inch, first page first.
QList<QImage> pdfPages(const QString& pdftoppm, const QString& pdf, const QString& prefix)
{
    QProcess convert;
    convert.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-gray"),
                             QStringLiteral("-png"), pdf, prefix});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return {};
    const QFileInfo where(prefix);
    QList<QImage> pages;
    for (const QString& name :
         QDir(where.path())
             .entryList({where.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        pages << greyOnWhite(QImage(where.dir().filePath(name)));
    return pages;
}

class PrintPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("PLENORA_SCREENSHOT_DIR").isEmpty());
        window = makeStartedWindow();
        window->move(20, 20);
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        kv::registerScoreImporters();
        Document* document = loadExample(ExampleName);
        ASSERT_NE(document, nullptr);
        view = window->addDocumentView(document, nullptr);
        window->updateUi(true);

        // The pages as render-score paints them.
        QString error;
        reference = readScoreFile(qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                                      QStringLiteral("/src/resources/examples/") + ExampleName,
                                  &error);
        ASSERT_NE(reference, nullptr) << error.toStdString();
        stylesheet = std::make_unique<KVRendererStylesheet>();
        pages = std::make_unique<ScorePages>(*reference, stylesheet.get(), PageDisplay, 1.0f);
    }

    std::unique_ptr<KorvalinWindow> window;
    DocumentView* view = nullptr;
    std::unique_ptr<kv::Score> reference;
    std::unique_ptr<KVRendererStylesheet> stylesheet;
    std::unique_ptr<ScorePages> pages;
};

TEST_F(PrintPagesTest, PreviewShowsTheRenderedPages)
{
    const int count = pages->pageCount();
    ASSERT_GE(count, 1);
    EXPECT_EQ(view->renderer()->pageCount(), count);

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = shownDialog<QPrintPreviewDialog>();
        if (!dialog)
            return;
        shown = true;
        dialog->resize(1100, 760);
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        if (preview) {
            preview->setViewMode(QPrintPreviewWidget::AllPagesView);
            EXPECT_EQ(preview->pageCount(), count);
        }
        QTest::qWait(500);
        QImage picture = dialog->screen()->grabWindow(dialog->winId()).toImage();
        if (picture.isNull())
            picture = dialog->grab().toImage();
        EXPECT_TRUE(picture.save(outputPath(QStringLiteral("preview"))));
        EXPECT_GT(colourCount(picture), 4);
        dialog->reject();
    });
    window->ui()->actionFilePrintPreview->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(PrintPagesTest, PdfPagesMatchTheRenderedPages)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("window.pdf"));

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = shownDialog<QPrintDialog>();
        if (!dialog)
            return;
        shown = true;
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        // Accepted as it stands: the dialog's own widgets would pick a printer of this machine.
        dialog->QDialog::accept();
    });
    window->ui()->actionFilePrint->trigger();
    ASSERT_TRUE(shown);

    // render-score's PDF: the same printing path outside the window.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("render-score.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(pages->print(&printer));

    const QList<QImage> printed =
        pdfPages(pdftoppm, pdf, folder.filePath(QStringLiteral("window")));
    const QList<QImage> tool = pdfPages(pdftoppm, printer.outputFileName(),
                                        folder.filePath(QStringLiteral("render-score")));
    ASSERT_EQ(printed.size(), pages->pageCount());
    ASSERT_EQ(tool.size(), pages->pageCount());
    for (int page = 0; page < pages->pageCount(); ++page) {
        SCOPED_TRACE(page + 1);
        const QImage rendered = greyOnWhite(pages->paintPage(page));
        EXPECT_LE(std::abs(printed[page].width() - rendered.width()), 1);
        EXPECT_LE(std::abs(printed[page].height() - rendered.height()), 1);
        // Printed pages have no paper tint and number only the first bar of each system.
        const Difference toPicture = compare(printed[page], rendered);
        EXPECT_LT(toPicture.inkShare, 0.02);
        const Difference toPdf = compare(printed[page], tool[page]);
        EXPECT_LT(toPdf.meanLevel, 0.5);
        EXPECT_LT(toPdf.inkShare, 0.005);
        printed[page].save(outputPath(QStringLiteral("pdf-page-%1").arg(page + 1)));
        rendered.save(outputPath(QStringLiteral("render-score-page-%1").arg(page + 1)));
        std::printf("page %d: against the picture %.2f grey, %.2f%% ink; against render-score's "
                    "PDF %.2f grey, %.2f%% ink\n",
                    page + 1, toPicture.meanLevel, toPicture.inkShare * 100, toPdf.meanLevel,
                    toPdf.inkShare * 100);
    }
}

// The print preview shows what prints: the first page as the preview pictures it at 51 % and
// at 109 %, against the printed PDF turned into a picture of the same size, thin lines kept
// solid. Stems are thinner than a pixel of the preview there and must not vanish from it.
TEST_F(PrintPagesTest, PreviewPagesMatchThePrintedPdf)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("printed.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(pages->print(&printer));

    QPrinter previewPrinter(QPrinter::HighResolution);
    previewPrinter.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewWidget preview(&previewPrinter);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [this](QPrinter* p) { pages->print(p); });
    preview.setViewMode(QPrintPreviewWidget::SinglePageView);
    preview.resize(1100, 1500);
    preview.show();
    for (const double zoom : {0.51, 1.09}) {
        SCOPED_TRACE(zoom);
        preview.setZoomFactor(zoom);
        preview.updatePreview();
        QTest::qWait(300);
        // The first page from its top, however far the zoom lets it run below the window.
        if (auto* view = preview.findChild<QGraphicsView*>())
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        QTest::qWait(100);
        const QImage shot = greyOnWhite(preview.grab().toImage());
        // The first page is the white rectangle from the picture's first white row, as far
        // down as its margin stays white (the next page follows below a grey gap).
        int top = -1;
        int left = 0;
        int right = 0;
        for (int y = 0; y < shot.height() && top < 0; ++y) {
            const uchar* row = shot.constScanLine(y);
            for (int x = 0; x < shot.width(); ++x) {
                if (row[x] == 255) {
                    if (top < 0) {
                        top = y;
                        left = x;
                    }
                    right = x;
                }
            }
        }
        ASSERT_GE(top, 0);
        int bottom = top;
        while (bottom + 1 < shot.height() && shot.constScanLine(bottom + 1)[left + 2] == 255)
            ++bottom;
        // At a large zoom the page runs on below the window: the picture holds its top part.
        const QRect page(QPoint(left, top), QPoint(right, bottom));
        const int fullHeight = int(std::lround(page.width() * 297.0 / 210.0));
        ASSERT_GT(page.width(), 200);
        const QImage shown = shot.copy(page);
        QProcess convert;
        const QString prefix = folder.filePath(QStringLiteral("zoom-%1").arg(int(zoom * 100)));
        convert.start(pdftoppm, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                 QStringLiteral("1"), QStringLiteral("-gray"),
                                 QStringLiteral("-png"), QStringLiteral("-thinlinemode"),
                                 QStringLiteral("solid"), QStringLiteral("-scale-to-x"),
                                 QString::number(page.width()), QStringLiteral("-scale-to-y"),
                                 QString::number(fullHeight), printer.outputFileName(), prefix});
        ASSERT_TRUE(convert.waitForFinished(60000) && convert.exitCode() == 0);
        const QFileInfo where(prefix);
        const QStringList made =
            QDir(where.path())
                .entryList({where.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
        ASSERT_EQ(made.size(), 1);
        const QImage printed = greyOnWhite(QImage(where.dir().filePath(made.front())))
                                   .copy(0, 0, page.width(), page.height());
        const Difference difference = compare(printed, shown);
        shown.save(outputPath(QStringLiteral("preview-%1").arg(int(zoom * 100))));
        printed.save(outputPath(QStringLiteral("printed-%1").arg(int(zoom * 100))));
        std::printf("zoom %.2f: preview against the PDF %.2f grey, %.2f%% ink\n", zoom,
                    difference.meanLevel, difference.inkShare * 100);
        // Measured: 0 % and 1.7 % here; 3.3 % at both zooms when stems vanish from the preview.
        EXPECT_LT(difference.inkShare, 0.025);
    }
}

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    env.apply();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
