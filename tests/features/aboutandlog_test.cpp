#include "audio/usersettingsfolder.h"
#include "effects/effectfactory.h"
#include "effects/factoryinterface.h"
#include "features/aboutdialogfeature.h"
#include "features/aboutdialogform.h"
#include "features/antistripfeature.h"
#include "features/featurelogfeature.h"
#include "kv/core.h"
#include "os/usersettings.h"
#include "testfeaturehost.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment and deletes it.
const auto* const settingsFolder = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

TEST(AboutBox, VersionAndBuildDateByLanguage)
{
    EXPECT_EQ(AboutDialogFeature::versionNumber(), QStringLiteral("1.0.1 r11205"));
    // The tests run with TZ=UTC (see CMakeLists.txt): the build instant is 25 June 2012.
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "06/25/2012"}, {"de_DE", "06/25/2012"}, {"C", "06/25/2012"},
        {"fr_FR", "25/06/2012"}, {"fr", "25/06/2012"},    {"fr_CA", "25/06/2012"},
    };
    // Only the French codes, with or without a country, put the day first; de_DE gets the month
    // first like en_US.
    for (const auto& [lang, date] : cases)
        EXPECT_EQ(AboutDialogFeature::buildDate(QLatin1String(lang)), QLatin1String(date)) << lang;
}

TEST(AboutBox, ShowsTheVersionFramelessAndClosesOnPress)
{
    TestFeatureHost host;
    QAction* action = host.form.actionHelpAbout;
    userSettings().setValue(QStringLiteral("lang"), QStringLiteral("en_GB"));
    AboutDialogFeature feature(host.services());

    bool checked = false;
    // Triggering the action runs the dialog's own event loop and returns once the box is closed.
    // The checks are therefore queued beforehand and run inside that loop.
    QTimer::singleShot(0, [&] {
        QDialog* dialog = feature.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dialog->minimumSize(), QSize(821, 540));
        EXPECT_EQ(dialog->maximumSize(), QSize(821, 540));
        EXPECT_EQ(feature.form()->dateAndNumberVersion->text(),
                  QStringLiteral("Version 1.0.1 r11205 (06/25/2012)"));
        EXPECT_EQ(feature.form()->closeBtn->geometry(), QRect(799, 5, 16, 16));
        // A failed ASSERT leaves only this lambda, so the flag tells the test body whether the
        // checks above were reached.
        checked = true;
        // For a person to look at.
        dialog->grab().save(QStringLiteral("about-box.png"));
        // A press, without a release, closes the box.
        emit feature.form()->closeBtn->pressed();
    });
    action->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(feature.dialog(), nullptr);
}

// The command-stack log of a core library of this test.
class ActionLog : public ::testing::Test
{
protected:
    // The core must exist before its log files can be set up. They go into the temporary folder,
    // which outlives the core because TearDown runs before the fixture's members are destroyed.
    void SetUp() override
    {
        kv::Core::initialize(nullptr, QString());
        kv::Core::instance().initLogFiles(m_logs.path());
    }
    void TearDown() override { kv::Core::destroy(); }

    QString log() const
    {
        QFile file(m_logs.filePath(QLatin1String(kv::Core::CommandStackLogName)));
        // A log that can't be opened reads as empty text, so the test fails on the missing lines.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_logs;
    TestFeatureHost m_host;
};

TEST_F(ActionLog, TriggeredActionsAreLoggedByName)
{
    auto* preferences = new QAction(&m_host.window);
    preferences->setObjectName(QStringLiteral("actionPreferences"));
    auto* smooth = new QAction(&m_host.window);
    smooth->setObjectName(QStringLiteral("actionSmooth"));
    // Triggering a checkable action turns it on, hence the "true " in its line; the plain action
    // logs false.
    smooth->setCheckable(true);
    auto* unnamed = new QAction(&m_host.window);
    FeatureLogFeature feature(m_host.services());
    // Made after the feature: not followed.
    auto* later = new QAction(&m_host.window);
    later->setObjectName(QStringLiteral("actionSection"));

    preferences->trigger();
    smooth->trigger();
    unnamed->trigger();
    later->trigger();
    feature.logActionToggled(true); // no sender: nothing

    const QString text = log();
    // The unnamed action is triggered after these two, so a line for it would stand last and break
    // the match. Earlier lines in the log are allowed.
    EXPECT_TRUE(text.endsWith(QStringLiteral("ACTION TRIGGERED (false) actionPreferences\n"
                                             "ACTION TRIGGERED (true ) actionSmooth\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("actionSection")));
}

TEST(EffectFactories, TheFeatureRegistersEveryModel)
{
    TestFeatureHost host;
    AntiStripFeature feature(host.services());
    const auto& catalogue = devirozo::EffectFactory::catalogue();
    ASSERT_EQ(catalogue.size(), 71u);
    for (FactoryInterface* factory : catalogue) {
        EXPECT_TRUE(factory->isInitialized()) << factory->effectId();
        EXPECT_TRUE(devirozo::EffectFactory::instance().isRegistered(factory->effectId()))
            << factory->effectId();
    }
    // The loop can't notice two models sharing an id, but the count of registered ids would then
    // fall short of 71.
    EXPECT_EQ(devirozo::EffectFactory::instance().registeredIds().size(), 71u);
}

} // namespace
