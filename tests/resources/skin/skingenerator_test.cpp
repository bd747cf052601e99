// The committed skin is what the generator makes: regenerating gives the same set of files
// and the same pictures (within a small tolerance for text and antialiasing).

#include "resources/sounds/soundresources.h"
#include "skingenerator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdlib>

namespace {

QString resourcesRoot()
{
    // Without the variable this would be a path from the file system root; initTestCase() skips
    // the tests in that case.
    return QString::fromLocal8Bit(qgetenv("PLENORA_SOURCE_DIR")) + "/src/resources";
}

// Largest channel difference and count of pixels differing by more than 8.
std::pair<int, int> compare(const QImage& a, const QImage& b)
{
    // One format with 32 bits a pixel lets the rows be read as QRgb. The loops follow the size of
    // the first image, so the second must be at least as large.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    int differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // The difference of two pixels is that of their worst channel: (10, 20, 30, 255)
            // against (12, 20, 18, 255) gives 12, which counts as differing.
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])),
                                    std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col])),
                                    std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            worst = std::max(worst, d);
            differing += d > 8 ? 1 : 0;
        }
    }
    return {worst, differing};
}

} // namespace

class SkinGeneratorTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. A skip here skips all of them, so none sees an empty sink.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PLENORA_SOURCE_DIR"))
            QSKIP("PLENORA_SOURCE_DIR is not set");
        m_sink = SkinGenerator::generate();
    }

    // Both lists hold paths relative to the resources folder. Comparing them whole finds a picture
    // that was never committed as well as one the generator no longer makes.
    void committedSetEqualsGeneratedSet()
    {
        QStringList generated;
        for (const auto& [resource, image] : m_sink.images())
            generated << SkinGenerator::imageFilePath(resource);
        QStringList committed;
        const QDir root(resourcesRoot());
        QDirIterator it(root.filePath("skin"), {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            committed << root.relativeFilePath(it.next());
        // The directory iterator promises no order, so both lists are sorted before they are
        // compared.
        generated.sort();
        committed.sort();
        QCOMPARE(committed, generated);
    }

    void committedPicturesMatchTheGenerator()
    {
        const QDir root(resourcesRoot());
        QStringList mismatches;
        for (const auto& [resource, image] : m_sink.images()) {
            const QString file = root.filePath(SkinGenerator::imageFilePath(resource));
            const QImage committed(file);
            // A file that cannot be read gives a null image of size 0 x 0 and is reported here
            // too. Equal sizes are also what compare() relies on.
            if (committed.size() != image.size()) {
                mismatches << resource + " (size)";
                continue;
            }
            // The number of pixels allowed to differ grows with the area: 40 x 50 pixels allow
            // 2000 / 200 + 2 = 12, while a 10 x 10 picture allows only 2.
            const auto [worst, differing] = compare(committed, image);
            // Rounding in text rendering may move a few edge pixels; shapes must not change.
            if (worst > 48 || differing > image.width() * image.height() / 200 + 2)
                mismatches
                    << QStringLiteral("%1 (max %2, %3 px)").arg(resource).arg(worst).arg(differing);
        }
        // Mismatches are collected rather than failing at the first, so one run names every
        // picture to regenerate.
        QVERIFY2(mismatches.isEmpty(),
                 qPrintable("regenerate with plenora-skingen: " + mismatches.join(", ")));
    }

    void committedJingleMatchesTheGenerator()
    {
        const QByteArray generated = m_sink.files().at(QStringLiteral("sounds/jingle.wav"));
        QFile file(QDir(resourcesRoot()).filePath("sounds/jingle.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray committed = file.readAll();
        // Equal sizes also keep the sample loop below within both arrays.
        QCOMPARE(committed.size(), generated.size());
        // The first 44 bytes are the WAV header, which must match exactly; only the samples after
        // it have a tolerance.
        QCOMPARE(committed.left(44), generated.left(44));
        // The compiled-in copy is the committed file.
        QFile resource(SoundResources::jinglePath());
        QVERIFY(resource.open(QIODevice::ReadOnly));
        QCOMPARE(resource.readAll(), committed);
        int worst = 0;
        // The samples are read as 16-bit numbers in the byte order of the machine, which matches
        // WAV data on little-endian ones.
        const auto* a = reinterpret_cast<const qint16*>(committed.constData() + 44);
        const auto* b = reinterpret_cast<const qint16*>(generated.constData() + 44);
        // Each sample takes two bytes, so a file of 100 bytes would have (100 - 44) / 2 = 28 of
        // them.
        for (qsizetype i = 0; i < (committed.size() - 44) / 2; ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }

    void writesEveryOutputBelowTheRoot()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList written = SkinGenerator::write(m_sink, dir.path());
        // write() returns one path relative to the root for each picture and each other file.
        QCOMPARE(written.size(), qsizetype(m_sink.images().size() + m_sink.files().size()));
        for (const QString& relative : written)
            QVERIFY2(QFileInfo(dir.filePath(relative)).size() > 0, qPrintable(relative));
        // A picture written and read back is unchanged.
        const auto& [resource, image] = *m_sink.images().begin();
        const QImage back(dir.filePath(SkinGenerator::imageFilePath(resource)));
        // PNG is lossless, so here not even a difference of 1 in a single channel is accepted.
        QCOMPARE(compare(back, image).first, 0);
    }

    void unwritableRootIsAnError()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("blocked"));
        // A file in the way makes creating the folder fail for any user, whereas missing write
        // permission would not stop an administrator.
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where a folder must go
        blocker.close();
        bool threw = false;
        try {
            SkinGenerator::write(m_sink, dir.filePath("blocked"));
        } catch (const std::runtime_error&) {
            // Only this type counts as the expected error; another exception leaves the test and
            // fails it.
            threw = true;
        }
        QVERIFY(threw);
    }

private:
    // Filled once in initTestCase() and then only read, so the tests do not depend on their order.
    ImageSink m_sink;
};

QTEST_MAIN(SkinGeneratorTest)
#include "skingenerator_test.moc"
