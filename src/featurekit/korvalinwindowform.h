/*
 * Holds raw pointers to Qt objects, declares the calls that build and label them, and gives them a
 * translation context. Each pointer starts null, so setupUi must run on a form before code goes
 * through its members. From then on, callers use a QAction directly by member name or walk the
 * whole set through actions(). The class declares no destructor, so destroying the form deletes
 * nothing: the lifetime of the objects rests with whatever owns them.
 */
#pragma once

#include <QCoreApplication>

// Pointers need only these forward declarations, which keeps the widget headers out of files that
// include this one. They stand outside namespace Ui on purpose: inside it, they would declare new
// types such as Ui::QAction, unrelated to Qt's. A file that calls a method on a member must
// include that class's own header.
class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

namespace Ui {

// The main window's form: the program's 153 actions, the menu bar and its eight menus, and a
// placeholder central widget. The window completes it at initialisation; features reach the
// actions through the window as plain members.
class KorvalinWindow
{
    // Supplies a static tr() to a class that isn't a QObject. The context is the literal text
    // KorvalinWindow, without the Ui prefix, and translation files must use the same one: change
    // it and lookups fall back to the source text. The macro ends in a private section, so the
    // access specifier after it is needed for the members to be reachable.
    Q_DECLARE_TR_FUNCTIONS(KorvalinWindow)
public:
    // One QAction can sit in several menus and toolbars at once, so enabling, checking or renaming
    // it through its pointer here changes each place that shows it.
    QAction* actionHelpAbout = nullptr;
    QAction* actionFileOpen = nullptr;
    QAction* actionFileClose = nullptr;
    QAction* actionFileQuit = nullptr;
    QAction* actionViewModePage = nullptr;
    QAction* actionViewModeParchment = nullptr;
    QAction* actionViewModeVerticalScreen = nullptr;
    QAction* actionViewModeHorizontalScreen = nullptr;
    QAction* actionSoundPlay = nullptr;
    QAction* actionSoundStop = nullptr;
    QAction* actionSoundRewind = nullptr;
    QAction* actionWindowNextTab = nullptr;
    QAction* actionWindowPreviousTab = nullptr;
    QAction* actionSoundRepeat = nullptr;
    QAction* actionToolsChords = nullptr;
    QAction* actionSoundWYN = nullptr;
    QAction* actionSmooth = nullptr;
    QAction* actionAudioSettings = nullptr;
    QAction* actionFileScoreInfo = nullptr;
    QAction* actionTrackProperties = nullptr;
    QAction* actionTrackFirst = nullptr;
    QAction* actionTrackPrevious = nullptr;
    QAction* actionTrackNext = nullptr;
    QAction* actionTrackLast = nullptr;
    QAction* actionViewModePageTwoByCol = nullptr;
    QAction* actionEnableBrowser = nullptr;
    QAction* actionSoundFastForward = nullptr;
    QAction* actionSoundGoToFirst = nullptr;
    QAction* actionSoundGoToLast = nullptr;
    QAction* actionSoundMetronome = nullptr;
    QAction* actionSoundCountDown = nullptr;
    QAction* actionFilePrint = nullptr;
    QAction* actionFilePrintPreview = nullptr;
    QAction* actionFilePageSetup = nullptr;
    QAction* actionBarPrevious = nullptr;
    QAction* actionBarNext = nullptr;
    QAction* actionBarLast = nullptr;
    QAction* actionToolsScales = nullptr;
    QAction* actionInstrumentPanel = nullptr;
    QAction* actionMidiInputActive = nullptr;
    QAction* actionPreferences = nullptr;
    QAction* actionFull_Screen = nullptr;
    QAction* actionReduceTracksView = nullptr;
    QAction* actionConcertTone = nullptr;
    QAction* actionMultitrack = nullptr;
    QAction* actionWYNLoadInStatusBar = nullptr;
    QAction* actionStylesheet = nullptr;
    QAction* actionGoto = nullptr;
    QAction* actionToolBar = nullptr;
    QAction* actionTrackInstrument = nullptr;
    QAction* actionPreviousSection = nullptr;
    QAction* actionNextSection = nullptr;
    QAction* actionPlayFromTheBeginning = nullptr;
    QAction* actionLaunchUpdater = nullptr;
    QAction* actionReportBug = nullptr;
    QAction* actionSendFeedback = nullptr;
    QAction* actionDesignMode = nullptr;
    QAction* actionHelp = nullptr;
    QAction* actionPlaybackWhileEditing = nullptr;
    QAction* actionAssociate_to_Plenora_weblinks = nullptr;
    QAction* actionNoteInsertBeat = nullptr;
    QAction* actionNoteDeleteBeat = nullptr;
    QAction* actionNoteRest = nullptr;
    QAction* actionSelectAll = nullptr;
    // Voice numbers start at 1 and the four members aren't adjacent, so pick them by name, never
    // by stepping from one to the next.
    QAction* actionEditVoice1 = nullptr;
    QAction* actionEditVoice2 = nullptr;
    QAction* actionMultiVoiceEdition = nullptr;
    QAction* actionNaturalAccidental = nullptr;
    QAction* actionEditVoice3 = nullptr;
    QAction* actionFreeTime = nullptr;
    QAction* actionRepeatOneBar = nullptr;
    QAction* actionRepeatTwoBar = nullptr;
    QAction* actionAutomaticBeams = nullptr;
    QAction* actionForceBeams = nullptr;
    QAction* actionBreakBeams = nullptr;
    QAction* actionSlightVibrato = nullptr;
    QAction* actionWideVibrato = nullptr;
    QAction* actionSlightVibratoWTremBar = nullptr;
    QAction* actionWideVibratoWTremBar = nullptr;
    QAction* actionTrackAdd = nullptr;
    QAction* actionTrackDelete = nullptr;
    QAction* actionTrackMoveUp = nullptr;
    QAction* actionTrackMoveDown = nullptr;
    QAction* actionBarFirst = nullptr;
    QAction* actionNoteCopyBeatToEOB = nullptr;
    QAction* actionNoteTieBeat = nullptr;
    QAction* actionToolsTranspose = nullptr;
    QAction* actionToolsAutomaticFingerPositioning = nullptr;
    QAction* actionToolsCheckBarDuration = nullptr;
    QAction* actionToolsBarArranger = nullptr;
    QAction* actionToolsCompleteReduceBarsWithRests = nullptr;
    QAction* actionWYNInfo = nullptr;
    QAction* actionPalmMuteBeat = nullptr;
    QAction* actionGraceNoteBeforeBeat = nullptr;
    QAction* actionGraceNoteOnBeat = nullptr;
    QAction* actionFermata = nullptr;
    QAction* actionArpeggioDown = nullptr;
    QAction* actionTurn = nullptr;
    QAction* actionTurnInverted = nullptr;
    QAction* actionMordentUpper = nullptr;
    QAction* actionMordentLower = nullptr;
    QAction* actionBarre = nullptr;
    QAction* actionMultiRest = nullptr;
    QAction* actionSlash = nullptr;
    QAction* actionTimer = nullptr;
    QAction* actionAnacrusis = nullptr;
    QAction* actionArpeggioUp = nullptr;
    QAction* actionTupletNM = nullptr;
    QAction* actionAccentStaccatissimo = nullptr;
    QAction* actionAccentTenuto = nullptr;
    QAction* actionDirections = nullptr;
    QAction* actionFadeOut = nullptr;
    QAction* actionVolumeSwell = nullptr;
    QAction* actionClef = nullptr;
    QAction* actionMoveVoice = nullptr;
    QAction* actionEditVoice4 = nullptr;
    QAction* actionLeftHandTapping = nullptr;
    QAction* actionGlissando = nullptr;
    QAction* actionPortamento = nullptr;
    QAction* actionRasgueado = nullptr;
    QAction* actionLegato = nullptr;
    QAction* actionSharpAccidental = nullptr;
    QAction* actionDoubleSharpAccidental = nullptr;
    QAction* actionFlatAccidental = nullptr;
    QAction* actionDoubleFlatAccidental = nullptr;
    QAction* actionTuplet2 = nullptr;
    QAction* actionTuplet4 = nullptr;
    // A separate member from actionLeftHandFingering further down; the suffix is all that tells
    // them apart, and connecting the wrong one still compiles.
    QAction* actionLeftHandFingering_0 = nullptr;
    QAction* actionRemoveSecondary = nullptr;
    QAction* actionForceTuplet = nullptr;
    QAction* actionSaveAsTemplate = nullptr;
    QAction* actionCrescendo = nullptr;
    QAction* actionDecrescendo = nullptr;
    QAction* actionSwell = nullptr;
    QAction* actionLetRingThroughout = nullptr;
    QAction* actionLetRingOptions = nullptr;
    QAction* actionPalmMuteOptions = nullptr;
    QAction* actionLeftHandFingering = nullptr;
    QAction* actionRightHandFingering = nullptr;
    QAction* actionFileLyrics = nullptr;
    QAction* actionHideLetRing = nullptr;
    QAction* actionEditAutomations = nullptr;
    QAction* actionAutoAccentuation = nullptr;
    QAction* actionAutoBrush = nullptr;
    QAction* actionPlayingStyle = nullptr;
    // Numbering starts at 0 here, unlike the voices: the third variation is actionVariation2,
    // while the third voice is actionEditVoice3.
    QAction* actionVariation0 = nullptr;
    QAction* actionVariation1 = nullptr;
    QAction* actionVariation2 = nullptr;
    QAction* actionVariation3 = nullptr;
    QAction* actionMasterVolumeAutomation = nullptr;
    QAction* actionMasterPanAutomation = nullptr;
    QAction* actionSystemsLayout = nullptr;
    QAction* actionFineTuning = nullptr;
    // A new member declared in this list is just a null pointer. It also has to be created, and
    // returned by actions() to keep that list complete.
    QAction* actionChangeSoundBanks = nullptr;

    // QMainWindow owns its central widget and deletes the old one when another is set. After such
    // a replacement this raw pointer would dangle, as it doesn't reset itself to null.
    QWidget* centralwidget = nullptr;
    QMenuBar* menubar = nullptr;
    // Menus are widgets, but a menu's entry in its parent is a separate QAction, reached with
    // menuAction(). Use that to hide or disable the entry.
    QMenu* menuFile = nullptr;
    QMenu* menuLanguage = nullptr;
    QMenu* menuView = nullptr;
    QMenu* menuHelp = nullptr;
    QMenu* menuWindow = nullptr;
    QMenu* menuSound = nullptr;
    QMenu* menu_BUG_REPORT = nullptr;
    QMenu* menuSection = nullptr;

    // Fills this instance only. A copy of the form made earlier keeps its null pointers, and one
    // made later shares the same objects.
    void setupUi(QMainWindow* window);
    // Being separate from setupUi, it lets texts be set without creating the objects again. Labels
    // already stored as translated strings don't change by themselves when a translator is
    // installed.
    void retranslateUi(QMainWindow* window);

    // Every action, in creation order.
    QList<QAction*> actions() const;
};

} // namespace Ui
