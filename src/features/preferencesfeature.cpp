/*
 * Keeps a set of user preferences in memory, shows some of them in a modal dialog and saves what
 * the user changes. Values are read from the user settings at construction; opening the dialog
 * reads the ones it shows again, and those readings become the baseline for spotting edits.
 * Accepting the dialog compares each widget with its baseline and calls a setter for each
 * difference; the setter writes the key, updates the field and, for multi-threading and metronome
 * volume, passes the value on to the engine or the open documents. Cancelling writes nothing. The
 * form exists just while the dialog runs, and the methods that use it return at once without it.
 */
#include "features/preferencesfeature.h"
#include "featurekit/korvalinwindowform.h"
#include "os/preferencesettings.h"
#include "os/tracelog.h"
#include "os/usersettings.h"

#include "document/document.h"
#include "document/documenthost.h"
#include "document/documentview.h"
#include "featurekit/featurehost.h"
#include "features/preferencesform.h"
#include "wyn/conductor.h"
#include "wyn/instrument.h"
#include "wyn/soundengine.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

// The reference constants are aliases of the keys in preferencesettings, so both names reach the
// same stored entry; the QStringLiteral ones are spelled out here.
const QString& JingleKey = preferencesettings::JingleActivated;
const QString& SplashKey = preferencesettings::SplashVisibility;
const QString AutoLoadKey = QStringLiteral("Dialogs/Preferences/AutoLoadLastOpened");
const QString ForceMultiTrackKey =
    QStringLiteral("Dialogs/Preferences/ForceMultiTrackOnHorizontalView");
const QString& MetronomeVolumeKey = preferencesettings::MetronomeVolume;
const QString FirstBeatKey = QStringLiteral("Dialogs/Preferences/MetronomeFirstBeatAccentuated");
const QString SmoothCursorKey = QStringLiteral("SmoothCursor");
const QString MultiThreadingKey = QStringLiteral("WYN/MultiThreading");
const QString& EditionPlaybackKey = preferencesettings::EditionPlayback;
const QString BassOnChordsKey = QStringLiteral("Dialogs/Preferences/BassOnChords");
const QString AutoSaveKey = QStringLiteral("Dialogs/Preferences/AutoSaveEnabled");
const QString AutoSavePeriodicityKey = QStringLiteral("Dialogs/Preferences/AutoSavePeriodicity");
const QString ScoreInfoKey =
    QStringLiteral("Dialogs/Preferences/ScoreInfoNeededOnDocumentCreation");
const QString& DefaultStyleNewKey = preferencesettings::DefaultStyleWhenNewFile;
const QString& DefaultStyleKvxKey = preferencesettings::DefaultStyleWhenOpenKvx;
const QString PlnTabKey = QStringLiteral("Dialogs/Preferences/PlnTabVisibility");
const QString& CheckFrequencyKey = preferencesettings::UpdateCheckFrequency;
const QString FrequencyIndexKey = QStringLiteral("Dialogs/Preferences/UpdaterCheckFreqComboIndex");

// Minutes between automatic saves: a day at most.
constexpr int MaxAutoSavePeriodicity = 24 * 60;

// userSettings() returns a QSettings by value, so each write uses a temporary object whose
// destructor flushes the change at the end of the statement.
void writeSetting(const QString& key, const QVariant& value)
{
    userSettings().setValue(key, value);
}

// The per-user data folder's sub-folder, opened in the system's file browser.
void openDataFolder(const DocumentHost* host, const QString& name)
{
    if (!host)
        return;
    const QString root = host->userDataFolder();
    // With an empty root the path would become "/My Styles", at the top of the file system, so
    // nothing is opened then. The folder isn't created here either.
    if (!root.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(root + QLatin1Char('/') + name));
}

} // namespace

// Loads before connecting, so the fields hold the stored values by the time the action can open
// the dialog.
PreferencesFeature::PreferencesFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | LibraryShown, true)
{
    loadSettings();
    if (QAction* action = preferencesAction())
        connect(action, &QAction::triggered, this, &PreferencesFeature::showPreferencesDialog,
                Qt::UniqueConnection);
}

// Defined here because the header just forward-declares PreferencesForm, and the unique_ptr needs
// the complete type to delete it.
PreferencesFeature::~PreferencesFeature() = default;

// May be null; the callers test it before use.
QAction* PreferencesFeature::preferencesAction() const
{
    return windowAction(&Ui::KorvalinWindow::actionPreferences);
}

void PreferencesFeature::loadSettings()
{
    const QSettings settings = userSettings();
    m_jingle = boolSetting(settings, JingleKey, true);
    m_splash = boolSetting(settings, SplashKey, true);
    m_autoLoadLastOpened = boolSetting(settings, AutoLoadKey, true);
    m_forceMultiTrack = boolSetting(settings, ForceMultiTrackKey, true);
    m_metronomeVolume = preferencesettings::metronomeVolume(settings);
    m_firstBeatAccentuated = boolSetting(settings, FirstBeatKey, false);
    m_smoothCursor = boolSetting(settings, SmoothCursorKey, true);
    // Goes through the setter so that the engine gets the value too. As a side effect the key is
    // written back, so it exists in the settings after the first load even if the user never
    // touched it.
    setMultiThreading(boolSetting(settings, MultiThreadingKey, true));
    // The transport is created after the preferences and reads this value through the getter.
    m_editionPlayback = boolSetting(settings, EditionPlaybackKey, false);
    m_bassOnChords = boolSetting(settings, BassOnChordsKey, false);
    m_autoSave = boolSetting(settings, AutoSaveKey, false);
    m_autoSavePeriodicity =
        intSetting(settings, AutoSavePeriodicityKey, 5, 1, MaxAutoSavePeriodicity);
    m_scoreInfoOnCreation = boolSetting(settings, ScoreInfoKey, true);
    m_defaultStyleOnNewFile = boolSetting(settings, DefaultStyleNewKey, false);
    m_defaultStyleOnOpenKvx = boolSetting(settings, DefaultStyleKvxKey, false);
    m_plnTabVisible = boolSetting(settings, PlnTabKey, true);
}

// Enabling may follow the constructor's connection or repeat itself; UniqueConnection keeps it to
// one connection, so one trigger makes one call. Disabling drops the connection as well as greying
// the action.
void PreferencesFeature::setEnabled(bool on)
{
    qCDebug(plenoraTrace) << "PreferencesFeature::setEnabled" << on;
    QAction* action = preferencesAction();
    if (!action)
        return;
    action->setEnabled(on);
    if (on)
        connect(action, &QAction::triggered, this, &PreferencesFeature::showPreferencesDialog,
                Qt::UniqueConnection);
    else
        disconnect(action, &QAction::triggered, this, &PreferencesFeature::showPreferencesDialog);
}

// Blocks until the dialog closes. The dialog lives on the stack and m_dialog is a QPointer, so it
// turns null by itself when the method returns.
void PreferencesFeature::showPreferencesDialog()
{
    // exec() runs its own event loop, so this slot can be called again while the dialog is open;
    // the second call leaves the first dialog alone.
    if (m_dialog)
        return;
    auto* window = qobject_cast<QWidget*>(parent());
    QDialog dialog(window);
    m_dialog = &dialog;
    m_form = std::make_unique<PreferencesForm>();
    PreferencesForm& ui = *m_form;
    ui.setupUi(&dialog);
    dialog.setWindowModality(Qt::ApplicationModal);

    ui.checkUpdatesFreq->clear();
    ui.checkUpdatesFreq->addItems({PreferencesForm::tr("Every Day"),
                                   PreferencesForm::tr("Every Week"),
                                   PreferencesForm::tr("Every Month")});

    const QSettings settings = userSettings();
    // The frequency is 0 for no checks, otherwise the row of the list plus one: 2 selects row 1,
    // "Every Week".
    m_checkFrequency = preferencesettings::updateCheckFrequency(settings);
    m_checkUpdates = m_checkFrequency != 0;
    ui.checkUpdatesCheckBox->setChecked(m_checkUpdates);
    int index = m_checkFrequency - 1;
    if (!m_checkUpdates) {
        // A frequency of 0 can't tell which row was chosen, so the row comes from its own key,
        // with row 1 as the fallback. A stored negative row, such as -1 for no selection, becomes
        // row 0.
        index = intSetting(settings, FrequencyIndexKey, 1, std::numeric_limits<int>::min(),
                           ui.checkUpdatesFreq->count() - 1);
        if (index <= 0)
            index = 0;
    }
    ui.checkUpdatesFreq->setCurrentIndex(index);

    // From here on, the fields are refreshed together with their widgets, as applyChanges() takes
    // a difference between the two for an edit by the user.
    m_jingle = boolSetting(settings, JingleKey, true);
    ui.jingleEnabledCkBox->setChecked(m_jingle);
    m_splash = boolSetting(settings, SplashKey, true);
    ui.splashVisibilityCkBox->setChecked(m_splash);
    m_forceMultiTrack = boolSetting(settings, ForceMultiTrackKey, true);
    ui.forceMultitrackCkBox->setChecked(m_forceMultiTrack);

    m_metronomeVolume = preferencesettings::metronomeVolume(settings);
    QSlider* slider = ui.metronomeVolumeSlider;
    slider->setEnabled(true);
    // The added 0.01 pairs with the 0.99 cap in applyChanges(): on a slider from 0 to 100, a
    // volume of 0.99 stands at 100 and 0.5 at 51.
    slider->setValue(
        static_cast<int>(slider->minimum() + double(slider->maximum() - slider->minimum()) *
                                                 (double(m_metronomeVolume) + 0.01)));
    // Read back from the slider because setValue() keeps the position within the range: a volume
    // of 1.0 would ask for 101 on a slider ending at 100.
    m_sliderPosition = slider->value();

    m_firstBeatAccentuated = boolSetting(settings, FirstBeatKey, false);
    ui.metronomeFirstBeatAccentuatedCkBox->setChecked(m_firstBeatAccentuated);
    ui.emphasizeMetronomeWid->hide();

    m_smoothCursor = boolSetting(settings, SmoothCursorKey, true);
    ui.smoothCursorckBox->setChecked(m_smoothCursor);
    // m_multiThreading isn't refreshed here: it keeps what the engine was last given, so a stored
    // value that differs from it is applied when the dialog is accepted.
    ui.threadWynCkBox->setChecked(boolSetting(settings, MultiThreadingKey, true));
    m_editionPlayback = boolSetting(settings, EditionPlaybackKey, false);

    connect(ui.restoreDefaultsBtn, &QPushButton::pressed, this,
            &PreferencesFeature::restoreDefaults);

    // The form must outlive applyChanges(), which reads the widgets through m_form and does
    // nothing once it is reset.
    if (dialog.exec() == QDialog::Accepted)
        applyChanges();
    m_form.reset();
}

// Writes a checkbox or slider setting just when it differs from its baseline, so an untouched
// default isn't stored as if the user had chosen it.
void PreferencesFeature::applyChanges()
{
    if (!m_form)
        return;
    const PreferencesForm& ui = *m_form;
    if (ui.jingleEnabledCkBox->isChecked() != m_jingle)
        setJingleActivated(ui.jingleEnabledCkBox->isChecked());
    if (ui.threadWynCkBox->isChecked() != m_multiThreading)
        setMultiThreading(ui.threadWynCkBox->isChecked());
    if (ui.splashVisibilityCkBox->isChecked() != m_splash)
        setSplashVisible(ui.splashVisibilityCkBox->isChecked());
    if (ui.forceMultitrackCkBox->isChecked() != m_forceMultiTrack)
        setForceMultiTrackOnHorizontalView(ui.forceMultitrackCkBox->isChecked());
    const QSlider* slider = ui.metronomeVolumeSlider;
    // Compares positions, not volumes: the 0.01 offset isn't taken off again, so an untouched
    // slider showing 0.5 at 51 would otherwise be saved as 0.51.
    if (slider->value() != m_sliderPosition) {
        // Counts on a slider that starts at 0. With a range of 0 to 100, position 40 gives 0.4,
        // and position 100 gives 1.0, which is capped to 0.99.
        const float volume = float(slider->value()) / float(slider->maximum() - slider->minimum());
        setMetronomeVolume(std::min(volume, 0.99f));
    }
    if (ui.metronomeFirstBeatAccentuatedCkBox->isChecked() != m_firstBeatAccentuated)
        setMetronomeFirstBeatAccentuated(ui.metronomeFirstBeatAccentuatedCkBox->isChecked());
    if (ui.smoothCursorckBox->isChecked() != m_smoothCursor)
        setSmoothCursor(ui.smoothCursorckBox->isChecked());

    const int index = ui.checkUpdatesFreq->currentIndex();
    const bool checkUpdates = ui.checkUpdatesCheckBox->isChecked();
    // Ends the method, so a setting handled below this point would be skipped whenever the update
    // choice is unchanged. With checks off the kept frequency is 0, which no selected row matches,
    // so both keys are then written on every accept.
    if (m_checkFrequency == index + 1 && checkUpdates == m_checkUpdates)
        return;
    // The last row, 2, gives 3; a cleared checkbox gives 0 whatever the row.
    const int frequency = checkUpdates ? std::clamp(index + 1, 0, 3) : 0;
    writeSetting(CheckFrequencyKey, frequency);
    m_checkFrequency = frequency;
    m_checkUpdates = checkUpdates;
    // Saved even with checks off, so that the next dialog can show the same row again.
    writeSetting(FrequencyIndexKey, index);
}

// Changes the widgets alone. Nothing is saved or applied until the dialog is accepted, and
// cancelling keeps the earlier preferences.
void PreferencesFeature::restoreDefaults()
{
    if (!m_form)
        return;
    const PreferencesForm& ui = *m_form;
    ui.jingleEnabledCkBox->setChecked(true);
    ui.splashVisibilityCkBox->setChecked(true);
    QSlider* slider = ui.metronomeVolumeSlider;
    // 0.51 is a volume of 0.5 plus the offset used when the dialog opens, so both put the slider
    // at the same place.
    slider->setValue(
        static_cast<int>(slider->minimum() + (slider->maximum() - slider->minimum()) * 0.51f));
    ui.metronomeFirstBeatAccentuatedCkBox->setChecked(false);
    ui.forceMultitrackCkBox->setChecked(true);
    ui.smoothCursorckBox->setChecked(true);
    ui.threadWynCkBox->setChecked(true);
    ui.checkUpdatesFreq->setCurrentIndex(1);
    ui.checkUpdatesCheckBox->setChecked(true);
}

// Like the other plain setters, stores the value and updates the field without notifying anything
// that is running.
void PreferencesFeature::setJingleActivated(bool on)
{
    writeSetting(JingleKey, on);
    m_jingle = on;
}

void PreferencesFeature::setSplashVisible(bool on)
{
    writeSetting(SplashKey, on);
    m_splash = on;
}

// Also runs during construction, through loadSettings(), so the sound engine instance is first
// asked for no later than that.
void PreferencesFeature::setMultiThreading(bool on)
{
    writeSetting(MultiThreadingKey, on);
    wyn::SoundEngine::getInstance().setMultiThreadingEnabled(on);
    m_multiThreading = on;
}

void PreferencesFeature::setForceMultiTrackOnHorizontalView(bool on)
{
    writeSetting(ForceMultiTrackKey, on);
    m_forceMultiTrack = on;
}

// Takes the volume as given; the 0.99 cap belongs to applyChanges(), so other callers must keep to
// the range themselves.
void PreferencesFeature::setMetronomeVolume(float volume)
{
    writeSetting(MetronomeVolumeKey, volume);
    if (QObject* window = parent()) {
        // The search covers views at any depth below the window. A view without a document,
        // conductor or metronome is passed over, and documents opened later aren't reached by this
        // loop.
        for (DocumentView* view : window->findChildren<DocumentView*>()) {
            Document* document = view->document();
            wyn::Conductor* conductor = document ? document->conductor() : nullptr;
            if (conductor && conductor->metronome())
                conductor->metronome()->setVolume(volume);
        }
    }
    m_metronomeVolume = volume;
}

void PreferencesFeature::setMetronomeFirstBeatAccentuated(bool on)
{
    writeSetting(FirstBeatKey, on);
    m_firstBeatAccentuated = on;
}

void PreferencesFeature::setSmoothCursor(bool on)
{
    writeSetting(SmoothCursorKey, on);
    m_smoothCursor = on;
}

// The folder name is a fixed string outside translation, so it is the same in each interface
// language; this holds for the two methods below as well.
void PreferencesFeature::openUserTemplatesDirectory()
{
    openDataFolder(services().documents, QStringLiteral("My Templates"));
}

void PreferencesFeature::openUserStylesDirectory()
{
    openDataFolder(services().documents, QStringLiteral("My Styles"));
}

void PreferencesFeature::openUserPresetsDirectory()
{
    openDataFolder(services().documents, QStringLiteral("My Presets"));
}
