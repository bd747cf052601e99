// Update check answers compared with the installed packages: the check state and the remembered
// "updater/updatesFound".
#include "online/launchupdaterfeature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString updatesFoundKey = QStringLiteral("updater/updatesFound");

QByteArray answerXml(const QByteArray& packages)
{
    return "<?xml version=\"1.0\"?>\n<Updates><Packages>" + packages + "</Packages></Updates>";
}

QByteArray package(const QByteArray& id, const QByteArray& footprint,
                   const QByteArray& extra = QByteArray())
{
    return "<Package><Id>" + id + "</Id><Footprint>" + footprint +
           "</Footprint><Name>n</Name><Version>1</Version><Revision>2</Revision>" + extra +
           "</Package>";
}

QByteArray dependsOn(const QByteArray& id, const QByteArray& revision)
{
    return "<Depends><Pack id=\"" + id + "\" rev=\"" + revision + "\"/></Depends>";
}

struct AnswerCase
{
    const char* label;
    QByteArray answer;
    bool networkError;
    int state;
};

class UpdateAnswerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora Music"));
        QCoreApplication::setApplicationName(QStringLiteral("Plenora Player"));
    }

    void SetUp() override
    {
        // "core" is installed at revision 5 with the footprint 0a1b.
        QFile file(m_dir.filePath(QStringLiteral("core.kvpack")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<Package><Id>core</Id><Footprint>0A1B</Footprint><Version>1</Version>"
                   "<Name>Core</Name><Revision>5</Revision></Package>");
        file.close();
        m_feature.installedPackages().scan(QDir(m_dir.path()));
        ASSERT_TRUE(m_feature.installedPackages().records().contains(QStringLiteral("core")));
    }

    QTemporaryDir m_dir;
    LaunchUpdaterFeature m_feature;
};

TEST_F(UpdateAnswerTest, StateAndRememberedResultFollowTheAnswer)
{
    const AnswerCase cases[] = {
        {"same footprint in lower case is installed", answerXml(package("core", "0a1b")), false,
         LaunchUpdaterFeature::UpToDate},
        {"same footprint in upper case counts", answerXml(package("core", "0A1B")), false,
         LaunchUpdaterFeature::UpdatesAvailable},
        {"other footprint counts", answerXml(package("core", "0a1c")), false,
         LaunchUpdaterFeature::UpdatesAvailable},
        {"package not installed counts", answerXml(package("extra", "ff")), false,
         LaunchUpdaterFeature::UpdatesAvailable},
        {"dependency above the installed revision",
         answerXml(package("extra", "ff", dependsOn("core", "6"))), false,
         LaunchUpdaterFeature::UpToDate},
        {"dependency at the installed revision",
         answerXml(package("extra", "ff", dependsOn("core", "5"))), false,
         LaunchUpdaterFeature::UpdatesAvailable},
        {"dependency not installed", answerXml(package("extra", "ff", dependsOn("other", "0"))),
         false, LaunchUpdaterFeature::UpToDate},
        {"one installed, one new", answerXml(package("core", "0a1b") + package("extra", "ff")),
         false, LaunchUpdaterFeature::UpdatesAvailable},
        {"no packages", answerXml(""), false, LaunchUpdaterFeature::UpToDate},
        {"the document element is not a package", package("extra", "ff"), false,
         LaunchUpdaterFeature::UpToDate},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The opposite of the expected result first, so that the write is seen.
        QSettings().setValue(updatesFoundKey, c.state != LaunchUpdaterFeature::UpdatesAvailable);
        m_feature.finishCheck(c.answer, c.networkError);
        EXPECT_EQ(m_feature.checkState(), c.state);
        EXPECT_EQ(LaunchUpdaterFeature::updatesFound(),
                  c.state == LaunchUpdaterFeature::UpdatesAvailable);
    }
}

TEST_F(UpdateAnswerTest, FailedCheckKeepsTheRememberedResult)
{
    const AnswerCase cases[] = {
        {"malformed XML", "<Updates><Package><Id>extra</Id></Updates>", false, 0},
        {"empty answer", "", false, 0},
        {"not XML", "Internal Server Error", false, 0},
        {"network error with a good answer", answerXml(package("extra", "ff")), true, 0},
    };
    for (const AnswerCase& c : cases) {
        for (const bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (before ? " after found" : " after none"));
            QSettings().setValue(updatesFoundKey, before);
            m_feature.finishCheck(c.answer, c.networkError);
            EXPECT_EQ(m_feature.checkState(), LaunchUpdaterFeature::CheckFailed);
            EXPECT_EQ(LaunchUpdaterFeature::updatesFound(), before);
        }
    }
}

} // namespace
