// Library pages and licence texts are compiled in and usable as the web view and the licence
// dialog use them.

#include "resources/pages/pageresources.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest>

namespace {

// A path that cannot be opened gives an empty array, so callers detect a missing resource by its
// emptiness.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PageResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void loadingPageIsSelfContainedHtml()
    {
        const QString page = QString::fromUtf8(readAll(PageResources::loadingPagePath()));
        QVERIFY(page.startsWith(QLatin1String("<!DOCTYPE html>")));
        // The closing tag shows that the text was not cut short.
        QVERIFY(page.contains(QLatin1String("</html>")));
        // Shown with an empty base URL: nothing may be loaded from elsewhere.
        QVERIFY(!page.contains(QLatin1String("src=")));
        QVERIFY(!page.contains(QLatin1String("<link")));
    }

    void errorTemplateFillsItsThreePlaceholders()
    {
        const QString page = QString::fromUtf8(readAll(PageResources::errorPagePath()));
        QVERIFY(!page.isEmpty());
        // The arg() overload with several strings replaces all placeholders in one pass, so a
        // percent sign and digit inside a title is not filled again. The messages are joined by
        // paragraph tags because the template supplies only the outermost pair.
        const QString filled =
            page.arg(QStringLiteral("TITLE"), QStringLiteral("HEADING"),
                     QStringList{QStringLiteral("first"), QStringLiteral("second")}.join(
                         QStringLiteral("</p><p>")));
        QCOMPARE(filled.count(QStringLiteral("TITLE")), 2); // document title and main heading
        QCOMPARE(filled.count(QStringLiteral("HEADING")), 1);
        QVERIFY(filled.contains(QLatin1String("<p>first</p><p>second</p>")));
        // A placeholder beyond the three arguments would remain as a percent sign with a digit.
        QVERIFY(!filled.contains(QRegularExpression(QStringLiteral("%\\d"))));
        for (const char* action : {"history.back()", "history.forward()", "history.go("})
            QVERIFY2(filled.contains(QLatin1String(action)), action);
        QVERIFY(!page.contains(QLatin1String("src=")));
    }

    void licenceTextsExistInThreeLanguages()
    {
        // Equal texts collapse into one entry, so a language that carries a copy of another makes
        // the set smaller than three.
        QSet<QByteArray> seen;
        for (const char* code : {"en", "fr", "de"}) {
            const QByteArray text = readAll(PageResources::licencePath(QLatin1String(code)));
            QVERIFY2(text.size() > 1000, code);
            QStringDecoder decoder(QStringDecoder::Utf8);
            // The decoder converts when its result is assigned to a QString, so hasError() says
            // something only after this line.
            const QString decoded = decoder(text);
            QVERIFY2(!decoder.hasError(), code);
            QVERIFY(decoded.contains(QLatin1String("Plenora Player")));
            seen.insert(text);
        }
        QCOMPARE(seen.size(), 3);
        // An unknown code must not fall back to one of the languages.
        QVERIFY(readAll(PageResources::licencePath(QStringLiteral("xx"))).isEmpty());
    }
};

// The test class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(PageResourcesTest)
#include "pageresources_test.moc"
