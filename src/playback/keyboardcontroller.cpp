/*
 * Runs the instrument panel: a row of controls above a view that draws a piano, a fretboard or a
 * list of percussion. The show methods pick the controls, set the picture and then fit the window
 * to it. What the user chooses, and the fretboard setup, sit in one struct behind a mutex, so that
 * note operations on another thread can read it while the GUI thread changes it. Strung notes are
 * named from that struct when added; other notes go straight to the view. Type, handedness,
 * position and visibility are kept in the user settings.
 */
#include "playback/keyboardcontroller.h"

#include "kv/guitartuning.h"
#include "kv/instrument.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "os/usersettings.h"
#include "playback/unpitchedlist.h"
#include "widgets/customcombobox.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

const QString KeyboardController::TypeKey = QStringLiteral("Dialogs/InstrumentPanel/Type");
const QString KeyboardController::PositionKey = QStringLiteral("Dialogs/InstrumentPanel/Position");
const QString KeyboardController::VisibilityKey =
    QStringLiteral("Dialogs/InstrumentPanel/Visibility");
const QString KeyboardController::LeftHandedKey = QStringLiteral("InstrumentPanel/leftHanded");

namespace {

constexpr int kControlGap = 14;
constexpr int kHintMaxWidth = 230;
constexpr int kScreenMargin = 20;
constexpr int kRightReach = 300;
constexpr int kBottomReach = 200;
const QString kLeftHandedIcon =
    QStringLiteral(":/fingering/dialogs/fingering/left_handed_view.png");

// A control that keeps its minimum width and a fixed height.
void fixHeight(QWidget* widget)
{
    widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

} // namespace

// Saved choices are put into the widgets before the signals are connected, so restoring them
// neither writes the settings again nor emits showTypeChanged().
KeyboardController::KeyboardController(QWidget* parent, WindowActions actions)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_panelAction(actions.panel), m_scalesAction(actions.scales)
{
    setObjectName(QStringLiteral("instrumentPanel"));
    setWindowTitle(tr("Instrument Panel"));

    m_previousButton = new QPushButton(QStringLiteral("<"), this);
    m_nextButton = new QPushButton(QStringLiteral(">"), this);
    m_modeCombo = new CustomComboBox(this);
    m_typeCombo = new CustomComboBox(this);
    m_leftHandedCheck = new QCheckBox(this);
    m_hintLabel = new QLabel(this);
    m_scalesButton = new QPushButton(tr("Scales"), this);

    m_previousButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_nextButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (QWidget* control :
         {static_cast<QWidget*>(m_modeCombo), static_cast<QWidget*>(m_typeCombo),
          static_cast<QWidget*>(m_leftHandedCheck), static_cast<QWidget*>(m_hintLabel),
          static_cast<QWidget*>(m_scalesButton)})
        fixHeight(control);
    m_hintLabel->setMaximumWidth(kHintMaxWidth);
    m_leftHandedCheck->setIcon(QIcon(kLeftHandedIcon));
    m_leftHandedCheck->setIconSize(QSize(25, 25));
    for (QWidget* control :
         {static_cast<QWidget*>(m_previousButton), static_cast<QWidget*>(m_nextButton),
          static_cast<QWidget*>(m_modeCombo), static_cast<QWidget*>(m_typeCombo),
          static_cast<QWidget*>(m_leftHandedCheck), static_cast<QWidget*>(m_hintLabel),
          static_cast<QWidget*>(m_scalesButton)})
        control->setFocusPolicy(Qt::NoFocus);

    m_controlsLayout = new QHBoxLayout();
    m_controlsLayout->addWidget(m_previousButton);
    m_controlsLayout->addWidget(m_nextButton);
    m_controlsLayout->addSpacing(kControlGap);
    m_controlsLayout->addWidget(m_modeCombo);
    m_controlsLayout->addSpacing(kControlGap);
    m_controlsLayout->addWidget(m_typeCombo);
    m_controlsLayout->addSpacing(kControlGap);
    m_controlsLayout->addWidget(m_leftHandedCheck);
    m_controlsLayout->addSpacing(kControlGap);
    m_controlsLayout->addWidget(m_hintLabel);
    m_controlsLayout->addSpacing(kControlGap);
    m_controlsLayout->addWidget(m_scalesButton);

    // The order of the items must match the enum values: the slots turn the row index, not the
    // item data, into ShowMode and ShowType.
    m_modeCombo->addItem(tr("Show [Beat]"), ShowBeat);
    m_modeCombo->addItem(tr("Show [Beat + Bar]"), ShowBeatAndBar);
    m_modeCombo->addItem(tr("Show [Beat + Next Beat]"), ShowBeatAndNextBeat);
    m_modeCombo->addItem(tr("Show [Beat + Scale]"), ShowBeatAndScale);
    m_typeCombo->addItem(tr("Auto"), TypeAuto);
    m_typeCombo->addItem(tr("Guitar"), TypeGuitar);
    m_typeCombo->addItem(tr("Keyboard"), TypeKeyboard);

    const QSettings settings = userSettings();
    m_choices.showType = ShowType(intSetting(settings, TypeKey, TypeAuto, TypeAuto, TypeKeyboard));
    m_typeCombo->setCurrentIndex(m_choices.showType);
    m_leftHandedCheck->setChecked(boolSetting(settings, LeftHandedKey, false));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(m_controlsLayout);
    layout->addWidget(&m_keyboard);

    connect(m_previousButton, &QPushButton::clicked, this, &KeyboardController::cursorPreviousBeat);
    connect(m_nextButton, &QPushButton::clicked, this, &KeyboardController::cursorNextBeat);
    connect(m_modeCombo, &QComboBox::currentIndexChanged, this,
            &KeyboardController::modeIndexChanged);
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this,
            &KeyboardController::typeIndexChanged);
    connect(m_leftHandedCheck, &QCheckBox::toggled, this, &KeyboardController::leftHandedChanged);
    // The action is held in a QPointer, which turns null when the action is deleted, so a late
    // click does nothing.
    connect(m_scalesButton, &QPushButton::clicked, this, [this] {
        if (m_scalesAction)
            m_scalesAction->trigger();
    });
    connect(&m_keyboard, &Keyboard::leave, this, &KeyboardController::keyboardLeaved);

    // The check box was set before its signal was connected, so the view has to be told here.
    m_keyboard.setLeftHanded(m_leftHandedCheck->isChecked());
    resizeToContents();
}

KeyboardController::~KeyboardController()
{
    storePosition();
    userSettings().setValue(TypeKey, int(showType()));
}

// ---- Choices -----------------------------------------------------------------------------------

KeyboardController::Choices KeyboardController::choices() const
{
    // The copy is complete when the lock is released, so its fields belong together. Two calls,
    // such as showMode() and then showType(), may see a change in between.
    std::lock_guard lock(m_choicesLock);
    return m_choices;
}

// Runs the change under the lock. It must be short and must not call choices() or a getter built
// on it: std::mutex is not recursive, so the thread would block itself.
template <typename F>
void KeyboardController::changeChoices(F change)
{
    std::lock_guard lock(m_choicesLock);
    change(m_choices);
}

KeyboardController::ShowMode KeyboardController::showMode() const
{
    return choices().showMode;
}

KeyboardController::ShowType KeyboardController::showType() const
{
    return choices().showType;
}

FretboardSetup KeyboardController::fretboard() const
{
    return choices().fretboard;
}

int KeyboardController::effectiveType(int instrumentType, ShowType showType)
{
    // A stringed instrument is pitched too; its family is the strings.
    const bool stringed = instrumentType & kv::Instrument::Stringed;
    const bool pitched = instrumentType & kv::Instrument::Pitched;
    // Tested before the user's choice, so that no choice can turn percussion into a fretboard or
    // piano; a type with neither family bit also comes back unchanged.
    if ((instrumentType & (kv::Instrument::Unpitched | kv::Instrument::DrumKitType)) ||
        !(stringed || pitched))
        return instrumentType;
    if (showType == TypeGuitar)
        return kv::Instrument::Stringed;
    if (showType == TypeKeyboard)
        return kv::Instrument::Pitched;
    // Strings win in Auto because a combined 0x300 has both bits: it gives 0x100, while a plain
    // 0x200 gives 0x200.
    return stringed ? kv::Instrument::Stringed : kv::Instrument::Pitched;
}

int KeyboardController::effectiveType(int instrumentType) const
{
    return effectiveType(instrumentType, showType());
}

// ---- Pictures ----------------------------------------------------------------------------------

void KeyboardController::setControls(Controls controls)
{
    const bool unpitched = controls == Controls::Unpitched;
    const bool fretboard = controls == Controls::Fretboard;
    // The player edits no score: there is no variation number to type. A list of percussion
    // shows no beat, bar or scale choice either.
    m_hintText.clear();
    // Label and stored hint are emptied together, since keyboardLeaved() copies the stored hint
    // back into the label.
    m_hintLabel->setText(m_hintText);
    m_leftHandedCheck->setEnabled(fretboard);
    m_leftHandedCheck->setVisible(fretboard);
    m_scalesButton->setEnabled(!unpitched);
    m_scalesButton->setVisible(!unpitched);
    m_modeCombo->setEnabled(!unpitched);
    m_modeCombo->setVisible(!unpitched);
    m_typeCombo->setEnabled(!unpitched);
    m_typeCombo->setVisible(!unpitched);
}

void KeyboardController::resizeToContents()
{
    // Showing or hiding controls only marks the layout as outdated. Activating it makes the size
    // hint below reflect the controls now visible.
    if (QLayout* panelLayout = layout())
        panelLayout->activate();
    // The panel fits the picture; the user may make it larger (the picture grows with it), not
    // smaller than the picture.
    setMinimumSize(sizeHint());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(sizeHint());
}

void KeyboardController::showPiano()
{
    // Controls and picture are set first because both go into the size hint the panel is then
    // fitted to; the other show methods keep the same order.
    setControls(Controls::Piano);
    m_keyboard.setPiano();
    resizeToContents();
}

void KeyboardController::showGuitar(const kv::Track* track, const kv::GuitarTuning& tuning,
                                    int capoFret, int partialCapoFret, unsigned partialCapoStrings)
{
    setControls(Controls::Fretboard);
    const kv::StringedInstrument* stringed =
        track && track->isStringed() ? track->stringedInstrument() : nullptr;
    const FretboardSetup setup(tuning, capoFret, partialCapoFret, partialCapoStrings,
                               stringed && stringed->hasShortDroneString());
    // Stored for addStrungNote(), which names later notes from it. The view gets the values read
    // back from the setup, so both sides use the limited ones: a capo fret of -1 is 0 for each.
    changeChoices([&setup](Choices& c) { c.fretboard = setup; });
    m_keyboard.setGuitar(track, setup.stringCount(), setup.capoFret(), setup.partialCapoFret(),
                         setup.partialCapoStrings(), setup.hasShortDroneString());
    resizeToContents();
}

void KeyboardController::showDrumKit(const kv::Instrument& instrument)
{
    setControls(Controls::Unpitched);
    UnpitchedList list = UnpitchedList::of(instrument);
    m_keyboard.setDrumKit(list.staffLineCount, std::move(list.entries));
    resizeToContents();
}

void KeyboardController::showUnpitchedInstrument(const kv::Instrument& instrument)
{
    setControls(Controls::Unpitched);
    UnpitchedList list = UnpitchedList::of(instrument);
    m_keyboard.setUnpitchedInstrument(list.staffLineCount, std::move(list.entries));
    resizeToContents();
}

// ---- Pass-through ------------------------------------------------------------------------------

void KeyboardController::setTrack(const kv::Track* track)
{
    m_keyboard.setTrack(track);
}

void KeyboardController::reset()
{
    // Strings and drone stay, so notes added after a reset are still named, now counted from the
    // nut with no capo to raise them.
    changeChoices([](Choices& c) { c.fretboard = c.fretboard.withoutCapo(); });
    m_keyboard.reset();
}

bool KeyboardController::loadMusicFont(const QByteArray& svg)
{
    return m_keyboard.loadMusicFont(svg);
}

void KeyboardController::setCursorLineSource(Keyboard::CursorLineSource source)
{
    m_keyboard.setCursorLineSource(std::move(source));
}

void KeyboardController::setColor(const QColor& color)
{
    m_keyboard.setColor(color);
}

void KeyboardController::setDimmed(bool dimmed)
{
    m_keyboard.setDimmed(dimmed);
}

void KeyboardController::clearNotes()
{
    m_keyboard.clearNotes();
}

void KeyboardController::addPitchedNote(int midiKey, const QColor& color, bool filled)
{
    m_keyboard.addPitchedNote(midiKey, color, filled);
}

void KeyboardController::removePitchedNote(int midiKey)
{
    m_keyboard.removePitchedNote(midiKey);
}

void KeyboardController::addStrungNote(int string, int fret, const QColor& color, bool filled,
                                       bool replace)
{
    // With the capo at 2 on a string tuned to 64, fret 0 becomes fret 2 and is named F# (64 + 2 =
    // 66, and 66 % 12 = 6). The lock is held only while the setup is copied.
    const FretboardSetup::NamedFret named = fretboard().name(string, fret);
    m_keyboard.addStrungNote(named.name, string, named.fret, color, filled, replace);
}

void KeyboardController::removeStrungNote(int string, int fret)
{
    m_keyboard.removeStrungNote(string, fret);
}

void KeyboardController::startUnpitchedNote(int elementId, int variationId, const QColor& color)
{
    m_keyboard.startUnpitchedNote(elementId, variationId, color);
}

void KeyboardController::stopUnpitchedNote(int elementId, int variationId)
{
    m_keyboard.stopUnpitchedNote(elementId, variationId);
}

void KeyboardController::clearPreviewNotes()
{
    m_keyboard.clearPreviewNotes();
}

// ---- Slots -------------------------------------------------------------------------------------

void KeyboardController::modeIndexChanged(int index)
{
    // A combo box reports -1 when nothing is selected; clamping makes that ShowBeat.
    const ShowMode mode = ShowMode(std::clamp(index, int(ShowBeat), int(ShowBeatAndScale)));
    changeChoices([mode](Choices& c) { c.showMode = mode; });
    // Emitted after the lock is released, so a connected slot may call showMode().
    emit showModeChanged(mode);
}

void KeyboardController::typeIndexChanged(int index)
{
    if (index < TypeAuto || index > TypeKeyboard || index == showType())
        return;
    const ShowType type = ShowType(index);
    changeChoices([type](Choices& c) { c.showType = type; });
    emit showTypeChanged(type);
    userSettings().setValue(TypeKey, index);
    // Slots connected directly to showTypeChanged() have run by now, so a picture they switched to
    // is the one measured.
    resizeToContents();
}

void KeyboardController::leftHandedChanged(bool checked)
{
    userSettings().setValue(LeftHandedKey, m_leftHandedCheck->isChecked());
    m_keyboard.setLeftHanded(checked);
}

void KeyboardController::keyboardLeaved()
{
    m_hintLabel->setText(m_hintText);
}

void KeyboardController::updateUnpitchedNotes()
{
    // Called directly, or by a sender that is not a timer, this does nothing, because the elapsed
    // time is taken from the timer's interval: a 50 ms timer ages the hits by 50.
    if (const auto* timer = qobject_cast<const QTimer*>(sender()))
        m_keyboard.ageUnpitchedNotes(timer->interval());
}

// ---- Showing and hiding ------------------------------------------------------------------------

QPoint KeyboardController::clampedPosition(QPoint stored, const QRect& lastScreen,
                                           const QRect& ownScreen)
{
    // The upper limit is applied last and wins on a small screen. With a last screen 1920 wide
    // starting at 0, right() is 1919, so a stored x of 1800 becomes 1619 and one of -50 becomes
    // 20.
    const int x = std::min(std::max(stored.x(), kScreenMargin), lastScreen.right() - kRightReach);
    const int y = std::min(std::max(stored.y(), kScreenMargin), ownScreen.bottom() - kBottomReach);
    return {x, y};
}

QPoint KeyboardController::defaultPosition() const
{
    const QWidget* window = parentWidget();
    if (!window)
        return {};
    // Centres the panel over its window: a window at x 100, 1000 wide, puts a panel 600 wide at
    // 100 + 400 / 2 = 300.
    const QRect frame = window->geometry();
    return {frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2};
}

void KeyboardController::storePosition() const
{
    // Until the panel has been placed, pos() says nothing about where the user wants it, so the
    // centred position is stored.
    userSettings().setValue(PositionKey, m_placed ? pos() : defaultPosition());
}

void KeyboardController::setVisible(bool visible)
{
    // Setting the action may call back into setVisible() through its toggled signal. The
    // comparison ends that loop, as the action already has the new state on the second call.
    if (m_panelAction && m_panelAction->isChecked() != visible)
        m_panelAction->setChecked(visible);
    if (visible) {
        QPoint position = pointSetting(userSettings(), PositionKey, defaultPosition());
        const QScreen* own = screen();
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (!own || screens.isEmpty())
            position = QPoint(kScreenMargin, kScreenMargin);
        else
            position = clampedPosition(position, screens.last()->geometry(), own->geometry());
        // Moved before it is shown, so the window does not first appear elsewhere and jump.
        move(position);
        m_placed = true;
    } else if (m_placed) {
        // Read while the panel still stands in its place. Hiding a panel that was never shown
        // leaves the stored position as it is.
        userSettings().setValue(PositionKey, pos());
    }
    userSettings().setValue(VisibilityKey, visible);
    QWidget::setVisible(visible);
}
