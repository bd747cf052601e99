/*
 * Covers the score information page, the dialog frame and feature that show it, and the chooser
 * for audio output devices. The score tests change a kv::Score and check that the page's fields
 * follow its events without writing back. The device tests give the chooser a scripted backend and
 * check which device becomes current, how often one is opened and what name is stored. They share
 * one key in the user settings, so a test whose result depends on that key sets or removes it
 * first.
 */
#include "audio/audiolayerprivateinterface.h"
#include "audio/usersettingsfolder.h"
#include "features/audioconfigurationdialog.h"
#include "features/audiooutputdevicewidget.h"
#include "features/configdialog.h"
#include "features/editinformationfeature.h"
#include "features/scoreinformationwidget.h"
#include "features/scorepropertiesfeature.h"
#include "kv/score.h"
#include "kv/scoreevents.h"
#include "os/usersettings.h"
#include "testfeaturehost.h"
#include "widgets/customcombobox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const auto* const settingsFolder = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

QSettings settings()
{
    return userSettings();
}

TEST(ScoreInformation, FieldsFollowTheScoresPropertyEvents)
{
    // These properties are set before the page knows the score, so setScore() itself has to fill
    // the fields; the events only cover later changes.
    kv::Score score;
    score.setProperty(0, "Harbour Lights");
    score.setProperty(10, "First notice");
    ScoreInformationWidget page(nullptr);
    page.setScore(&score);
    EXPECT_EQ(page.fieldText(0), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(page.fieldText(10), QStringLiteral("First notice"));

    // One event per id: 0-5 and 7-10 reach their field, 6 has none.
    for (int id = 0; id <= 10; ++id)
        score.setProperty(id, "value " + std::to_string(id));
    for (int id = 0; id <= 10; ++id) {
        if (id == 6)
            EXPECT_EQ(page.field(6), nullptr);
        else
            EXPECT_EQ(page.fieldText(id), QStringLiteral("value %1").arg(id)) << id;
    }

    // All properties at once.
    QList<QString> all;
    // A text's position in the list is its property id, so id 6 needs an entry although it has no
    // field. Nothing sets these texts on the score: "all 3" can reach the page only through the
    // event.
    for (int id = 0; id <= 10; ++id)
        all << QStringLiteral("all %1").arg(id);
    score.signalContainer().emitEvent(&score, kv::evt::PropertiesChanged{&all});
    EXPECT_EQ(page.fieldText(3), QStringLiteral("all 3"));
    EXPECT_EQ(page.fieldText(10), QStringLiteral("all 10"));

    // Detached: the texts stay and later events do not arrive.
    page.setScore(nullptr);
    score.setProperty(0, "Changed later");
    EXPECT_EQ(page.fieldText(0), QStringLiteral("all 0"));
}

TEST(ScoreInformation, TextsFromAScoreAreShownAsTextAndTypingWritesNothing)
{
    kv::Score score;
    const std::string html = "<b>bold</b> <img src=\"http://example.invalid/x.png\">";
    score.setProperty(7, html);
    score.setProperty(10, html);
    score.setProperty(0, html);
    ScoreInformationWidget page(nullptr);
    page.setScore(&score);
    // The literal tags must come back; a field that interpreted the markup would have dropped
    // them.
    for (int id : {0, 7, 10})
        EXPECT_EQ(page.fieldText(id), QString::fromStdString(html)) << id;

    auto* title = qobject_cast<QLineEdit*>(page.field(0));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    QTest::keyClicks(title, "typed");
    // setPlainText() changes the text even if the editor is read-only, so a page that wrote back
    // on every text change would be caught.
    qobject_cast<QTextEdit*>(page.field(10))->setPlainText(QStringLiteral("typed notice"));
    // The score is what counts here, whether or not the title field accepted the keys.
    EXPECT_EQ(score.property(0), html);
    EXPECT_EQ(score.property(10), html);
}

TEST(ScoreInformation, ADeletedPageNoLongerHearsItsScore)
{
    kv::Score score;
    {
        // The inner scope destroys the page while the score lives on.
        ScoreInformationWidget page(nullptr);
        page.setScore(&score);
    }
    // Would reach a deleted receiver if the page had stayed subscribed.
    EXPECT_TRUE(score.setProperty(0, "after"));
}

TEST(ConfigDialogFrame, OnlyTheCloseButtonEmitsClosed)
{
    ConfigDialog dialog(nullptr);
    // A page without a layout is refused with -1, and the dialog is left without a layout of its
    // own.
    QWidget bare;
    EXPECT_EQ(dialog.addPage(&bare), -1);
    EXPECT_EQ(dialog.layout(), nullptr);

    // Allocated on the heap because the dialog becomes its parent and deletes it.
    auto* page = new QWidget;
    new QVBoxLayout(page);
    dialog.addPage(page);
    ASSERT_NE(dialog.layout(), nullptr);
    EXPECT_EQ(page->parentWidget(), &dialog);
    QSignalSpy closed(&dialog, &ConfigDialog::closed);

    dialog.show();
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closed.count(), 0);

    dialog.show();
    // close() takes the same path as the window's close button, whereas OK above hides the dialog
    // without the signal.
    dialog.close();
    EXPECT_EQ(closed.count(), 1);
}

TEST(ScoreProperties, F5TwiceLeavesOneDialogWithOnePage)
{
    TestFeatureHost host;
    QAction* action = host.form.actionFileScoreInfo;
    // The form starts it disabled; a window with an open score enables it.
    action->setEnabled(true);
    auto* properties = new ScorePropertiesFeature(host.services());
    auto* information = new EditInformationFeature(host.services());
    QSignalSpy opened(properties, &ScorePropertiesFeature::scoreConfigDialogOpened);

    action->trigger();
    // A QPointer turns null when its object is destroyed, which is how the second trigger shows
    // that the first dialog is really deleted and not just hidden.
    QPointer<ConfigDialog> first = properties->dialog();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Score Information"));
    EXPECT_EQ(first->page(), information->page());

    action->trigger();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host.window.findChildren<ConfigDialog*>().size(), 1);
    // The page must now belong to the new dialog; one still tied to the first would have gone with
    // it.
    ASSERT_NE(information->page(), nullptr);
    EXPECT_EQ(information->page()->parentWidget(), properties->dialog());
    EXPECT_EQ(opened.count(), 2);

    // Without an active view the action is disabled.
    properties->enable(false);
    // Set after enable(false): a change of context must not switch the action back on.
    properties->setContext(DocumentActive);
    EXPECT_FALSE(action->isEnabled());
}

// A sound card list the test controls.
class FakeBackend : public AudioLayerPrivateInterface
{
public:
    // The device at position i has index i + 3, so a chooser that confuses list positions with
    // device indices fails.
    QStringList names;
    // Counts the calls of openCurrentDevice(), so a test can tell a reopened device from one that
    // is merely selected.
    int opened = 0;
    // What deviceInUse() reports while no device is chosen; -1 stands for none.
    int systemDefault = -1;

    void setFeeder(wyn::AudioFeeder*) override {}
    int state() override { return Stopped; }
    void stop() override {}
    void suspend() override {}
    void resume() override {}
    QList<int> deviceList() override
    {
        QList<int> list;
        for (int i = 0; i < names.size(); ++i)
            list << i + 3; // device indices need not start at 0
        return list;
    }
    // value() gives an empty string for an index outside the list instead of failing.
    QString deviceName(int index) override { return names.value(index - 3); }
    int deviceInUse() override { return currentDevice() != -1 ? currentDevice() : systemDefault; }
    bool openCurrentDevice() override
    {
        ++opened;
        return true;
    }
};

TEST(OutputDevices, NoDeviceLeavesTheListDisabled)
{
    FakeBackend backend;
    AudioOutputDeviceWidget widget(&backend);
    EXPECT_FALSE(widget.comboBox()->isEnabled());
    EXPECT_EQ(widget.comboBox()->count(), 1);
    EXPECT_EQ(widget.comboBox()->currentText(), QStringLiteral("no Audio Output Device found"));
    // Position 0 is the placeholder text, not a device, so selecting it must open nothing.
    widget.deviceChanged(0);
    EXPECT_EQ(backend.opened, 0);
}

TEST(OutputDevices, AChoiceStopsWhatPlaysReopensAndIsStored)
{
    settings().remove(QStringLiteral("wyn/device_name"));
    FakeBackend backend;
    backend.names = {QStringLiteral("Default"), QStringLiteral("USB Audio"),
                     QStringLiteral("HDMI")};
    backend.setCurrentDevice(3);
    int stops = 0;
    // The callback stands for stopping playback. The backend always reports Stopped, so the call
    // is expected whatever state() says.
    AudioOutputDeviceWidget widget(&backend, [&] { ++stops; });
    EXPECT_TRUE(widget.comboBox()->isEnabled());
    EXPECT_EQ(widget.comboBox()->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(backend.opened, 0);

    // Position 1 is "USB Audio", which has device index 1 + 3 = 4.
    widget.comboBox()->setCurrentIndex(1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(backend.currentDevice(), 4);
    EXPECT_EQ(backend.opened, 1);
    EXPECT_EQ(settings().value(QStringLiteral("wyn/device_name")).toString(),
              QStringLiteral("USB Audio"));

    // Listing again selects the stored device and reopens nothing.
    backend.setCurrentDevice(3);
    // The choice is stored by name, so the list is searched for "USB Audio" and device 4 replaces
    // the 3 set above.
    widget.refreshDeviceList();
    EXPECT_EQ(backend.currentDevice(), 4);
    EXPECT_EQ(widget.comboBox()->currentText(), QStringLiteral("USB Audio"));
    EXPECT_EQ(backend.opened, 1);
}

TEST(OutputDevices, AnUnknownStoredNameKeepsTheSelection)
{
    settings().setValue(QStringLiteral("wyn/device_name"), QStringLiteral("Gone"));
    FakeBackend backend;
    backend.names = {QStringLiteral("Default"), QStringLiteral("HDMI")};
    // Device 4 is position 1, "HDMI". As "Gone" matches no name, it must stay current rather than
    // give way to the first entry.
    backend.setCurrentDevice(4);
    AudioOutputDeviceWidget widget(&backend);
    EXPECT_EQ(backend.currentDevice(), 4);
    EXPECT_EQ(widget.comboBox()->currentText(), QStringLiteral("HDMI"));
}

TEST(OutputDevices, WithoutAChoiceTheBoxShowsTheDeviceThatPlays)
{
    settings().remove(QStringLiteral("wyn/device_name"));
    FakeBackend backend;
    backend.names = {QStringLiteral("HDMI"), QStringLiteral("USB Audio")};
    // No current device is set, so deviceInUse() returns 4, which is position 1. The box must move
    // there from the first entry without this counting as a choice by the user.
    backend.systemDefault = 4;
    AudioOutputDeviceWidget widget(&backend);
    EXPECT_EQ(widget.comboBox()->currentText(), QStringLiteral("USB Audio"));
    // Showing it is no choice: nothing reopens and nothing is stored.
    EXPECT_EQ(backend.opened, 0);
    EXPECT_EQ(backend.currentDevice(), -1);
    EXPECT_FALSE(settings().contains(QStringLiteral("wyn/device_name")));
}

TEST(OutputDevices, TheAudioDialogHoldsTheChooserAndCannotBeResized)
{
    FakeBackend backend;
    backend.names = {QStringLiteral("Default")};
    AudioConfigurationDialog dialog(nullptr, nullptr);
    // Not deleted here: the dialog places it in the sound card group, which becomes its parent.
    auto* chooser = new AudioOutputDeviceWidget(&backend);
    dialog.setDeviceWidget(chooser);
    EXPECT_EQ(chooser->parentWidget(), dialog.soundCardGroup());
    EXPECT_EQ(dialog.soundCardGroup()->title(), QStringLiteral("SoundCard"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Audio Settings..."));
    dialog.show();
    // Equal minimum and maximum sizes are what keeps a Qt window from being resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // Written to the working directory for viewing; a failed save does not fail the test.
    dialog.grab().save(QStringLiteral("audio-settings.png"));
}

} // namespace
