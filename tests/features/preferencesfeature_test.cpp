/*
 * Exercises the preferences feature from the stored settings through the dialog and back. A test
 * seeds the store through settings(), builds a PreferencesFeature on the host's services, and lets
 * runDialog open the dialog, hand its form to a callback and close it with OK or Cancel. What was
 * written is then judged by single keys or by comparing the raw bytes of the settings file before
 * and after. The tests share one store, so it is cleared before each of them, and seeding comes
 * before the feature is constructed.
 */
#include "features/preferencesfeature.h"

#include "audio/usersettingsfolder.h"
#include "features/preferencesform.h"
#include "os/usersettings.h"
#include "testfeaturehost.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Registered during static initialisation, so its set-up runs before the first test. GoogleTest
// owns the object from here on; it must not be deleted.
const auto* const settingsFolder = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

// Each test starts with an empty settings store.
class Preferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings().clear();
        m_action = m_host.form.actionPreferences;
    }

    // QSettings cannot be copied, but the returned object is constructed in place. Each call gives
    // a new object; those on the same store share their values within the process, so a write
    // through one temporary is visible to the next.
    static QSettings settings() { return userSettings(); }

    // Gives an empty array when the file cannot be opened, for example because nothing was ever
    // stored, so comparing before and after also works with no file.
    QByteArray settingsFile() const
    {
        // Pending changes may still be in memory; without this the bytes read below could be out
        // of date.
        settings().sync();
        QFile file(settings().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Opens the dialog through the window's action, lets edit work on the form, then presses OK
    // (accept) or Cancel.
    void runDialog(PreferencesFeature& feature, const std::function<void(PreferencesForm&)>& edit,
                   bool accept)
    {
        bool ran = false;
        // Queued before the action is triggered, because trigger() does not return while the
        // dialog is open: the dialog's own event loop runs this lambda. A failed ASSERT_NE leaves
        // only the lambda, and ran then stays false.
        QTimer::singleShot(0, [&] {
            ASSERT_NE(feature.form(), nullptr);
            edit(*feature.form());
            ran = true;
            if (accept)
                feature.dialog()->accept();
            else
                feature.dialog()->reject();
        });
        m_action->trigger();
        EXPECT_TRUE(ran);
        // The feature must forget its dialog once it is closed, so that the next run starts with a
        // new one.
        EXPECT_EQ(feature.dialog(), nullptr);
    }

    TestFeatureHost m_host;
    QAction* m_action = nullptr;
};

TEST_F(Preferences, AnEmptyStoreShowsTheDefaults)
{
    PreferencesFeature feature(m_host.services());
    EXPECT_TRUE(feature.smoothCursor());
    EXPECT_TRUE(feature.forceMultiTrackOnHorizontalView());
    EXPECT_FALSE(feature.playbackWhileEditing());
    runDialog(
        feature,
        [](PreferencesForm& ui) {
            for (QCheckBox* box :
                 {ui.jingleEnabledCkBox, ui.splashVisibilityCkBox, ui.forceMultitrackCkBox,
                  ui.smoothCursorckBox, ui.threadWynCkBox, ui.checkUpdatesCheckBox})
                EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
            EXPECT_EQ(ui.checkUpdatesFreq->count(), 3);
            EXPECT_EQ(ui.checkUpdatesFreq->currentText(), QStringLiteral("Every Week"));
            EXPECT_TRUE(ui.checkUpdatesFreq->isEnabled());
            EXPECT_EQ(ui.metronomeVolumeSlider->value(), 50);
            EXPECT_FALSE(ui.metronomeFirstBeatAccentuatedCkBox->isChecked());
            // isHidden() reports the widget's own state, so this cannot pass merely because a
            // parent is not showing.
            EXPECT_TRUE(ui.emphasizeMetronomeWid->isHidden());
            ui.tabWidget->window()->grab().save(QStringLiteral("preferences-dialog.png"));
        },
        false);
}

// A settings file edited by hand or damaged: a value of another type, out of range or not a
// number is read as the key's default, and the dialog shows the defaults.
TEST_F(Preferences, AValueOfAnotherTypeOrOutOfRangeReadsAsTheDefault)
{
    // Qt parses "nan" and "1e308" as doubles, so a successful conversion alone does not make a
    // value usable. Likewise QVariant turns "banana" into true, while the expected accent setting
    // is false.
    const struct
    {
        const char* key;
        QVariant stored;
    } cases[] = {
        {"Dialogs/Preferences/MetronomeVolume", QStringLiteral("nan")},
        {"Dialogs/Preferences/MetronomeVolume", QStringLiteral("1e308")},
        {"Dialogs/Preferences/MetronomeVolume", QStringLiteral("-2")},
        {"Dialogs/Preferences/MetronomeVolume", QStringLiteral("loud")},
        {"updater/checkfreq", 9},
        {"updater/checkfreq", QStringLiteral("weekly")},
        {"SmoothCursor", QString()},
        {"SmoothCursor", QStringLiteral("yes please")},
        {"Dialogs/Preferences/MetronomeFirstBeatAccentuated", QStringLiteral("banana")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        // Without this the bad value of the previous case would remain beside the current one.
        settings().clear();
        settings().setValue(QString::fromLatin1(c.key), c.stored);
        PreferencesFeature feature(m_host.services());
        EXPECT_TRUE(feature.smoothCursor());
        EXPECT_FLOAT_EQ(feature.metronomeVolume(), 0.5f);
        runDialog(
            feature,
            [](PreferencesForm& ui) {
                EXPECT_EQ(ui.metronomeVolumeSlider->value(), 50);
                EXPECT_TRUE(ui.checkUpdatesCheckBox->isChecked());
                EXPECT_EQ(ui.checkUpdatesFreq->currentIndex(), 1);
                EXPECT_TRUE(ui.smoothCursorckBox->isChecked());
                EXPECT_FALSE(ui.metronomeFirstBeatAccentuatedCkBox->isChecked());
            },
            false);
    }
    // With updates off, the list shows the kept index only when it is one of the list's.
    for (const QVariant& index : {QVariant(7), QVariant(QStringLiteral("x"))}) {
        SCOPED_TRACE(index.toString().toStdString());
        settings().clear();
        // Frequency 0 unchecks the updates box, so the list position has to come from the separate
        // index key. Neither 7, past the three entries, nor "x" is a position, and the list falls
        // back to 1, "Every Week".
        settings().setValue(QStringLiteral("updater/checkfreq"), 0);
        settings().setValue(QStringLiteral("Dialogs/Preferences/UpdaterCheckFreqComboIndex"),
                            index);
        PreferencesFeature feature(m_host.services());
        runDialog(
            feature,
            [](PreferencesForm& ui) {
                EXPECT_FALSE(ui.checkUpdatesCheckBox->isChecked());
                EXPECT_EQ(ui.checkUpdatesFreq->currentIndex(), 1);
            },
            false);
    }
}

// The store is empty here, so a dialog that wrote back the defaults it displays would change the
// file's bytes.
TEST_F(Preferences, OkWithoutAChangeWritesNothing)
{
    PreferencesFeature feature(m_host.services());
    const QByteArray before = settingsFile();
    runDialog(
        feature, [](PreferencesForm&) {}, true);
    EXPECT_EQ(settingsFile(), before);
}

TEST_F(Preferences, DefaultThenCancelWritesNothing)
{
    // Both seeds differ from the defaults, so restoring them visibly changes the form: the box
    // goes from off to on and the slider to 50.
    settings().setValue(QStringLiteral("Dialogs/Preferences/JingleActivated"), false);
    settings().setValue(QStringLiteral("Dialogs/Preferences/MetronomeVolume"), 0.2f);
    PreferencesFeature feature(m_host.services());
    const QByteArray before = settingsFile();
    runDialog(
        feature,
        [](PreferencesForm& ui) {
            EXPECT_FALSE(ui.jingleEnabledCkBox->isChecked());
            // Emits the signal directly, which runs the slots connected to pressed(); clicked() is
            // not emitted.
            ui.restoreDefaultsBtn->pressed();
            EXPECT_TRUE(ui.jingleEnabledCkBox->isChecked());
            EXPECT_EQ(ui.metronomeVolumeSlider->value(), 50);
        },
        false);
    EXPECT_EQ(settingsFile(), before);
}

TEST_F(Preferences, OkWritesOnlyWhatChanged)
{
    PreferencesFeature feature(m_host.services());
    runDialog(
        feature,
        [](PreferencesForm& ui) {
            ui.smoothCursorckBox->setChecked(false);
            ui.metronomeVolumeSlider->setValue(ui.metronomeVolumeSlider->maximum());
        },
        true);
    // The same feature object must report the new value, without being constructed again.
    EXPECT_FALSE(feature.smoothCursor());
    EXPECT_FALSE(settings().value(QStringLiteral("SmoothCursor")).toBool());
    // The slider's top stores 0.99, not 1.
    EXPECT_FLOAT_EQ(
        settings().value(QStringLiteral("Dialogs/Preferences/MetronomeVolume")).toFloat(), 0.99f);
    EXPECT_FLOAT_EQ(feature.metronomeVolume(), 0.99f);
    // Keys whose controls were not touched must stay absent, not be stored with their defaults.
    EXPECT_FALSE(settings().contains(QStringLiteral("Dialogs/Preferences/JingleActivated")));
    EXPECT_FALSE(settings().contains(QStringLiteral("updater/checkfreq")));
}

TEST_F(Preferences, UpdatesOffStoreFrequencyZeroAndKeepTheListIndex)
{
    PreferencesFeature feature(m_host.services());
    runDialog(
        feature,
        [](PreferencesForm& ui) {
            ui.checkUpdatesFreq->setCurrentIndex(2);
            ui.checkUpdatesCheckBox->setChecked(false);
            EXPECT_FALSE(ui.checkUpdatesFreq->isEnabled());
        },
        true);
    EXPECT_EQ(settings().value(QStringLiteral("updater/checkfreq")).toInt(), 0);
    EXPECT_EQ(
        settings().value(QStringLiteral("Dialogs/Preferences/UpdaterCheckFreqComboIndex")).toInt(),
        2);

    // The second dialog has to rebuild its state from what the first one stored: frequency 0 gives
    // the unchecked box and index 2 the list position. Choosing index 0 then stores frequency 1.
    runDialog(
        feature,
        [](PreferencesForm& ui) {
            EXPECT_FALSE(ui.checkUpdatesCheckBox->isChecked());
            EXPECT_FALSE(ui.checkUpdatesFreq->isEnabled());
            EXPECT_EQ(ui.checkUpdatesFreq->currentIndex(), 2);
            // On again with "Every Day".
            ui.checkUpdatesCheckBox->setChecked(true);
            ui.checkUpdatesFreq->setCurrentIndex(0);
        },
        true);
    EXPECT_EQ(settings().value(QStringLiteral("updater/checkfreq")).toInt(), 1);
}

TEST_F(Preferences, DisablingTheFeatureDisablesAndDisconnectsItsAction)
{
    PreferencesFeature feature(m_host.services());
    // With a document active, the disabled state checked below comes from enable(false) and not
    // from the context.
    feature.setContext(DocumentActive);
    feature.enable(false);
    EXPECT_FALSE(m_action->isEnabled());
    bool opened = false;
    // Should a dialog open after all, this closes it, since otherwise trigger() would never
    // return.
    QTimer::singleShot(0, [&] {
        opened = feature.dialog() != nullptr;
        if (feature.dialog())
            feature.dialog()->reject();
    });
    m_action->trigger();
    // With no dialog loop to run it, the queued lambda gets its turn here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);

    feature.enable(true);
    EXPECT_TRUE(m_action->isEnabled());
    runDialog(
        feature, [](PreferencesForm&) {}, false);
}

} // namespace
