/*
 * Builds the main window's actions, menu bar and central widget, with one table as the source for
 * the actions. setupUi walks kActions to create a QAction per row and store it in the form member
 * the row points to, then places some of those actions in menus. It ends with retranslateUi, which
 * walks the table again to set the texts and then titles the menus. actions() walks it a third
 * time to list the pointers. setupUi must run before the other two, because they read the pointers
 * it stores.
 */
#include "featurekit/korvalinwindowform.h"

#include <QAction>
#include <QIcon>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace Ui {

namespace {

// Starting state of an action, as bits that a row combines with |. The enum is unscoped, so the
// result is an int and fits ActionSpec::flags. The row of actionViewModePage has Checkable |
// Checked | Disabled, which is 1 + 2 + 4 = 7; a row with 0, such as actionFileOpen, gives a plain
// action that is enabled from the start.
enum ActionFlag
{
    // Marks a toggle. An action without this bit only triggers and keeps no on/off state.
    Checkable = 1,
    // Each row that uses this bit also has Checkable, and a new row must do the same: Qt reports a
    // checked state only for a checkable action.
    Checked = 2,
    // Concerns the start only: the action stays greyed until some code enables it. The bit is a
    // negative one because a new QAction is enabled by default, so a row has to ask for the
    // exception.
    Disabled = 4
};

// One row of the action table. The rows are positional initialisers, so a field added or moved
// here must be added or moved in each row as well; a new field at the end would be
// zero-initialised in the old rows. The row order decides the order of creation and of the list
// from actions(), but not the order in the menus, which setupUi spells out by hand.
struct ActionSpec
{
    // Pointer to a data member, not to an action: it names a slot in the form and gets an object
    // only when combined with a form instance, as in this->*entry.member. It should occur in one
    // row only. With a second row for the same member, the later QAction would replace the earlier
    // one in the form, while the earlier one lived on as a child of the window.
    QAction* KorvalinWindow::*member;
    // Becomes the object name, under which Qt's findChild() finds the action. It is a separate
    // string that nothing ties to the member, so a renamed member needs the new name here too.
    const char* name;
    // Source text, marked by QT_TRANSLATE_NOOP for the translation tools but not translated in the
    // table; the lookup happens in retranslateUi. Text and member name can differ:
    // actionVariation0 reads "Variation 1" and actionVariation3 reads "Variation 4". Rows with
    // equal texts, such as "First" for actionTrackFirst and actionBarFirst, share one translation,
    // since the context is the same and no disambiguation is given.
    const char* text;
    // Tool tip, when set; the what's-this text repeats it when whatsThisIsTip is set.
    const char* toolTip;
    // Read only when toolTip is set, so its value has no effect in a row with a null tool tip.
    // actionFileOpen has true and gets both texts; actionToolsScales has false and gets the tool
    // tip alone.
    bool whatsThisIsTip;
    // Path in Qt's resource system, as the leading ":/" shows, or null for an action without an
    // icon.
    const char* icon;
    // A sum of ActionFlag bits. setupUi tests each bit on its own, so the order in which a row
    // writes them does not matter.
    int flags;
    // Matters on macOS, where Qt uses the role to move an action out of its menu into the
    // application menu. TextHeuristicRole lets Qt decide by the action's text; the rows for About,
    // Quit and Preferences name their role outright, so their place does not depend on the
    // translated wording.
    QAction::MenuRole role;
};

// clang-format off
const ActionSpec kActions[] = {
    {&KorvalinWindow::actionHelpAbout, "actionHelpAbout", QT_TRANSLATE_NOOP("KorvalinWindow", "About Plenora Player"), QT_TRANSLATE_NOOP("KorvalinWindow", "About Plenora Player"), false, ":/icons/Help_About.png", 0, QAction::ApplicationSpecificRole},
    {&KorvalinWindow::actionFileOpen, "actionFileOpen", QT_TRANSLATE_NOOP("KorvalinWindow", "Open..."), QT_TRANSLATE_NOOP("KorvalinWindow", "Open a score or install a sound bank"), true, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFileClose, "actionFileClose", QT_TRANSLATE_NOOP("KorvalinWindow", "Close"), QT_TRANSLATE_NOOP("KorvalinWindow", "Close File"), true, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFileQuit, "actionFileQuit", QT_TRANSLATE_NOOP("KorvalinWindow", "Quit"), QT_TRANSLATE_NOOP("KorvalinWindow", "Quit Korvalin 6.0"), true, ":/icons/File_Exit.png", 0, QAction::QuitRole},
    {&KorvalinWindow::actionViewModePage, "actionViewModePage", QT_TRANSLATE_NOOP("KorvalinWindow", "Page (1 by column)"), nullptr, false, ":/icons/View_PageMode.png", Checkable | Checked | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionViewModeParchment, "actionViewModeParchment", QT_TRANSLATE_NOOP("KorvalinWindow", "Parchment"), nullptr, false, ":/icons/View_ParchmentMode.png", Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionViewModeVerticalScreen, "actionViewModeVerticalScreen", QT_TRANSLATE_NOOP("KorvalinWindow", "Vertical Screen"), nullptr, false, ":/icons/View_VerticalScrollingMode.png", Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionViewModeHorizontalScreen, "actionViewModeHorizontalScreen", QT_TRANSLATE_NOOP("KorvalinWindow", "Horizontal Screen"), nullptr, false, ":/icons/View_HorizontalScrollingMode.png", Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundPlay, "actionSoundPlay", QT_TRANSLATE_NOOP("KorvalinWindow", "Play"), nullptr, false, ":/barre_bas/icons/kv6/barre_bas/pause_over.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundStop, "actionSoundStop", QT_TRANSLATE_NOOP("KorvalinWindow", "Stop"), nullptr, false, ":/icons/ui/stop.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundRewind, "actionSoundRewind", QT_TRANSLATE_NOOP("KorvalinWindow", "Rewind"), nullptr, false, ":/icons/ui/rw.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionWindowNextTab, "actionWindowNextTab", QT_TRANSLATE_NOOP("KorvalinWindow", "Next Tab"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionWindowPreviousTab, "actionWindowPreviousTab", QT_TRANSLATE_NOOP("KorvalinWindow", "Previous Tab"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundRepeat, "actionSoundRepeat", QT_TRANSLATE_NOOP("KorvalinWindow", "Play in loops / Speed Trainer..."), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionToolsChords, "actionToolsChords", QT_TRANSLATE_NOOP("KorvalinWindow", "Chords..."), nullptr, false, ":/actions/icons/kv6/actions/Note_Chord.png", Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundWYN, "actionSoundWYN", QT_TRANSLATE_NOOP("KorvalinWindow", "WYN [Wynthral Sound Engine]"), nullptr, false, nullptr, Checkable | Checked, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSmooth, "actionSmooth", QT_TRANSLATE_NOOP("KorvalinWindow", "Smooth Scrolling"), nullptr, false, nullptr, Checkable | Checked | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionAudioSettings, "actionAudioSettings", QT_TRANSLATE_NOOP("KorvalinWindow", "Audio Settings..."), nullptr, false, ":/icons/Options_WindowsVolumeControl.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFileScoreInfo, "actionFileScoreInfo", QT_TRANSLATE_NOOP("KorvalinWindow", "Score Information..."), QT_TRANSLATE_NOOP("KorvalinWindow", "Open Score Information Dialog"), true, ":/top/icons/kv6/top/infos.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackProperties, "actionTrackProperties", QT_TRANSLATE_NOOP("KorvalinWindow", "Track Properties..."), QT_TRANSLATE_NOOP("KorvalinWindow", "Open Track Properties Dialog"), true, ":/icons/Track_Properties_MAC.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackFirst, "actionTrackFirst", QT_TRANSLATE_NOOP("KorvalinWindow", "First"), QT_TRANSLATE_NOOP("KorvalinWindow", "Go to First Track"), true, ":/icons/Track_First.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackPrevious, "actionTrackPrevious", QT_TRANSLATE_NOOP("KorvalinWindow", "Previous"), QT_TRANSLATE_NOOP("KorvalinWindow", "Go to Previous Track"), true, ":/icons/Track_Previous.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackNext, "actionTrackNext", QT_TRANSLATE_NOOP("KorvalinWindow", "Next"), QT_TRANSLATE_NOOP("KorvalinWindow", "Go to Next Track"), true, ":/icons/Track_Next.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackLast, "actionTrackLast", QT_TRANSLATE_NOOP("KorvalinWindow", "Last"), QT_TRANSLATE_NOOP("KorvalinWindow", "Go to Last Track"), true, ":/icons/Track_Last.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionViewModePageTwoByCol, "actionViewModePageTwoByCol", QT_TRANSLATE_NOOP("KorvalinWindow", "Page (2 by column)"), nullptr, false, ":/icons/View_PageModeTwoByCol.png", Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionEnableBrowser, "actionEnableBrowser", QT_TRANSLATE_NOOP("KorvalinWindow", "Enable Browser"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundFastForward, "actionSoundFastForward", QT_TRANSLATE_NOOP("KorvalinWindow", "Fast Forward"), nullptr, false, ":/icons/ui/ffw.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundGoToFirst, "actionSoundGoToFirst", QT_TRANSLATE_NOOP("KorvalinWindow", "First Bar"), nullptr, false, ":/icons/ui/retour.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundGoToLast, "actionSoundGoToLast", QT_TRANSLATE_NOOP("KorvalinWindow", "Last Bar"), QT_TRANSLATE_NOOP("KorvalinWindow", "Last Bar"), false, ":/icons/ui/suivant.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundMetronome, "actionSoundMetronome", QT_TRANSLATE_NOOP("KorvalinWindow", "Metronome"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSoundCountDown, "actionSoundCountDown", QT_TRANSLATE_NOOP("KorvalinWindow", "Count Down"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFilePrint, "actionFilePrint", QT_TRANSLATE_NOOP("KorvalinWindow", "Print..."), nullptr, false, ":/top/icons/kv6/top/print.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFilePrintPreview, "actionFilePrintPreview", QT_TRANSLATE_NOOP("KorvalinWindow", "Print Preview..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFilePageSetup, "actionFilePageSetup", QT_TRANSLATE_NOOP("KorvalinWindow", "(Page Setup...)"), nullptr, false, ":/icons/File_PageSetup_MAC.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionBarPrevious, "actionBarPrevious", QT_TRANSLATE_NOOP("KorvalinWindow", "Previous"), nullptr, false, ":/icons/Bar_Previous.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionBarNext, "actionBarNext", QT_TRANSLATE_NOOP("KorvalinWindow", "Next"), nullptr, false, ":/icons/Bar_Next.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionBarLast, "actionBarLast", QT_TRANSLATE_NOOP("KorvalinWindow", "Last"), nullptr, false, ":/icons/Bar_Last.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionToolsScales, "actionToolsScales", QT_TRANSLATE_NOOP("KorvalinWindow", "Scales..."), QT_TRANSLATE_NOOP("KorvalinWindow", "Scales"), false, ":/icons/Tools_Scales.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionInstrumentPanel, "actionInstrumentPanel", QT_TRANSLATE_NOOP("KorvalinWindow", "Instrument Panel"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMidiInputActive, "actionMidiInputActive", QT_TRANSLATE_NOOP("KorvalinWindow", "MIDI Input Active"), nullptr, false, ":/icons/Sound_MIDIInputActive.png", Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionPreferences, "actionPreferences", QT_TRANSLATE_NOOP("KorvalinWindow", "Preferences..."), nullptr, false, ":/icons/Options_Preferences.png", 0, QAction::PreferencesRole},
    {&KorvalinWindow::actionFull_Screen, "actionFull_Screen", QT_TRANSLATE_NOOP("KorvalinWindow", "Full Screen"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionReduceTracksView, "actionReduceTracksView", QT_TRANSLATE_NOOP("KorvalinWindow", "Reduce TracksView"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionConcertTone, "actionConcertTone", QT_TRANSLATE_NOOP("KorvalinWindow", "Concert Tone"), QT_TRANSLATE_NOOP("KorvalinWindow", "Concert Tone"), false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMultitrack, "actionMultitrack", QT_TRANSLATE_NOOP("KorvalinWindow", "Multitrack"), nullptr, false, ":/icons/View_MultitrackView.png", Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionWYNLoadInStatusBar, "actionWYNLoadInStatusBar", QT_TRANSLATE_NOOP("KorvalinWindow", "WYNLoadInStatusBar"), QT_TRANSLATE_NOOP("KorvalinWindow", "Show/hide WYNLoad in status bar"), false, nullptr, Checkable | Checked, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionStylesheet, "actionStylesheet", QT_TRANSLATE_NOOP("KorvalinWindow", "Stylesheet..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionGoto, "actionGoto", QT_TRANSLATE_NOOP("KorvalinWindow", "Go to..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionToolBar, "actionToolBar", QT_TRANSLATE_NOOP("KorvalinWindow", "Tool Bar"), nullptr, false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackInstrument, "actionTrackInstrument", QT_TRANSLATE_NOOP("KorvalinWindow", "Track Instrument"), nullptr, false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionPreviousSection, "actionPreviousSection", QT_TRANSLATE_NOOP("KorvalinWindow", "Previous Section"), QT_TRANSLATE_NOOP("KorvalinWindow", "Previous Section"), false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionNextSection, "actionNextSection", QT_TRANSLATE_NOOP("KorvalinWindow", "Next Section"), QT_TRANSLATE_NOOP("KorvalinWindow", "Next Section"), false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionPlayFromTheBeginning, "actionPlayFromTheBeginning", QT_TRANSLATE_NOOP("KorvalinWindow", "Play from the beginning"), QT_TRANSLATE_NOOP("KorvalinWindow", "Play from the beginning"), false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionLaunchUpdater, "actionLaunchUpdater", QT_TRANSLATE_NOOP("KorvalinWindow", "Launch Updater"), QT_TRANSLATE_NOOP("KorvalinWindow", "Quits Korvalin and starts the automatic updater."), false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionReportBug, "actionReportBug", QT_TRANSLATE_NOOP("KorvalinWindow", "Report a bug"), nullptr, false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSendFeedback, "actionSendFeedback", QT_TRANSLATE_NOOP("KorvalinWindow", "Send feedback"), nullptr, false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionDesignMode, "actionDesignMode", QT_TRANSLATE_NOOP("KorvalinWindow", "Design Mode"), QT_TRANSLATE_NOOP("KorvalinWindow", "Activates the Design Mode"), false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionHelp, "actionHelp", QT_TRANSLATE_NOOP("KorvalinWindow", "Aide..."), nullptr, false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionPlaybackWhileEditing, "actionPlaybackWhileEditing", QT_TRANSLATE_NOOP("KorvalinWindow", "Playback while editing"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionAssociate_to_Plenora_weblinks, "actionAssociate_to_Plenora_weblinks", QT_TRANSLATE_NOOP("KorvalinWindow", "Associate to Plenora weblinks"), QT_TRANSLATE_NOOP("KorvalinWindow", "Associate to Plenora weblinks"), false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionNoteInsertBeat, "actionNoteInsertBeat", QT_TRANSLATE_NOOP("KorvalinWindow", "Insert a Beat"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionNoteDeleteBeat, "actionNoteDeleteBeat", QT_TRANSLATE_NOOP("KorvalinWindow", "Delete the Beats"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionNoteRest, "actionNoteRest", QT_TRANSLATE_NOOP("KorvalinWindow", "Rest"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSelectAll, "actionSelectAll", QT_TRANSLATE_NOOP("KorvalinWindow", "Select All"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionEditVoice1, "actionEditVoice1", QT_TRANSLATE_NOOP("KorvalinWindow", "Edit Voice 1"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionEditVoice2, "actionEditVoice2", QT_TRANSLATE_NOOP("KorvalinWindow", "Edit Voice 2"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMultiVoiceEdition, "actionMultiVoiceEdition", QT_TRANSLATE_NOOP("KorvalinWindow", "Multi Voice Edition"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionNaturalAccidental, "actionNaturalAccidental", QT_TRANSLATE_NOOP("KorvalinWindow", "Natural"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionEditVoice3, "actionEditVoice3", QT_TRANSLATE_NOOP("KorvalinWindow", "Edit Voice 3"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFreeTime, "actionFreeTime", QT_TRANSLATE_NOOP("KorvalinWindow", "Free Time"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionRepeatOneBar, "actionRepeatOneBar", QT_TRANSLATE_NOOP("KorvalinWindow", "Repeat One Bar"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionRepeatTwoBar, "actionRepeatTwoBar", QT_TRANSLATE_NOOP("KorvalinWindow", "Repeat Two Bar"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionAutomaticBeams, "actionAutomaticBeams", QT_TRANSLATE_NOOP("KorvalinWindow", "Automatic Beams"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionForceBeams, "actionForceBeams", QT_TRANSLATE_NOOP("KorvalinWindow", "Force Beams"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionBreakBeams, "actionBreakBeams", QT_TRANSLATE_NOOP("KorvalinWindow", "Break Beams"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSlightVibrato, "actionSlightVibrato", QT_TRANSLATE_NOOP("KorvalinWindow", "Left Hand Vibrato (Slight)"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionWideVibrato, "actionWideVibrato", QT_TRANSLATE_NOOP("KorvalinWindow", "Left Hand Vibrato (Wide)"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSlightVibratoWTremBar, "actionSlightVibratoWTremBar", QT_TRANSLATE_NOOP("KorvalinWindow", "Vibrato w/ trem. bar (Slight)"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionWideVibratoWTremBar, "actionWideVibratoWTremBar", QT_TRANSLATE_NOOP("KorvalinWindow", "Vibrato w/ trem. bar (Wide)"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackAdd, "actionTrackAdd", QT_TRANSLATE_NOOP("KorvalinWindow", "Add..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackDelete, "actionTrackDelete", QT_TRANSLATE_NOOP("KorvalinWindow", "Delete"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackMoveUp, "actionTrackMoveUp", QT_TRANSLATE_NOOP("KorvalinWindow", "Move Up"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTrackMoveDown, "actionTrackMoveDown", QT_TRANSLATE_NOOP("KorvalinWindow", "Move Down"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionBarFirst, "actionBarFirst", QT_TRANSLATE_NOOP("KorvalinWindow", "First"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionNoteCopyBeatToEOB, "actionNoteCopyBeatToEOB", QT_TRANSLATE_NOOP("KorvalinWindow", "Copy Beats at the End"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionNoteTieBeat, "actionNoteTieBeat", QT_TRANSLATE_NOOP("KorvalinWindow", "Tie Beat"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionToolsTranspose, "actionToolsTranspose", QT_TRANSLATE_NOOP("KorvalinWindow", "Transpose..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionToolsAutomaticFingerPositioning, "actionToolsAutomaticFingerPositioning", QT_TRANSLATE_NOOP("KorvalinWindow", "Automatic Finger Positioning..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionToolsCheckBarDuration, "actionToolsCheckBarDuration", QT_TRANSLATE_NOOP("KorvalinWindow", "Check Bar Duration"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionToolsBarArranger, "actionToolsBarArranger", QT_TRANSLATE_NOOP("KorvalinWindow", "Bar Arranger"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionToolsCompleteReduceBarsWithRests, "actionToolsCompleteReduceBarsWithRests", QT_TRANSLATE_NOOP("KorvalinWindow", "Complete/Reduce Bars with Rests"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionWYNInfo, "actionWYNInfo", QT_TRANSLATE_NOOP("KorvalinWindow", "WYNInfo"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionPalmMuteBeat, "actionPalmMuteBeat", QT_TRANSLATE_NOOP("KorvalinWindow", "Palm Mute Beat"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionGraceNoteBeforeBeat, "actionGraceNoteBeforeBeat", QT_TRANSLATE_NOOP("KorvalinWindow", "Before the Beat"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionGraceNoteOnBeat, "actionGraceNoteOnBeat", QT_TRANSLATE_NOOP("KorvalinWindow", "On the Beat"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFermata, "actionFermata", QT_TRANSLATE_NOOP("KorvalinWindow", "Fermata"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionArpeggioDown, "actionArpeggioDown", QT_TRANSLATE_NOOP("KorvalinWindow", "Arpeggio Down"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTurn, "actionTurn", QT_TRANSLATE_NOOP("KorvalinWindow", "Turn"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTurnInverted, "actionTurnInverted", QT_TRANSLATE_NOOP("KorvalinWindow", "Inverted Turn"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMordentUpper, "actionMordentUpper", QT_TRANSLATE_NOOP("KorvalinWindow", "Upper Mordent"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMordentLower, "actionMordentLower", QT_TRANSLATE_NOOP("KorvalinWindow", "Lower Mordent"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionBarre, "actionBarre", QT_TRANSLATE_NOOP("KorvalinWindow", "Barre..."), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMultiRest, "actionMultiRest", QT_TRANSLATE_NOOP("KorvalinWindow", "Multi Rest"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSlash, "actionSlash", QT_TRANSLATE_NOOP("KorvalinWindow", "Slash"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTimer, "actionTimer", QT_TRANSLATE_NOOP("KorvalinWindow", "Timer"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionAnacrusis, "actionAnacrusis", QT_TRANSLATE_NOOP("KorvalinWindow", "Anacrusis (Pickup Bar)"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionArpeggioUp, "actionArpeggioUp", QT_TRANSLATE_NOOP("KorvalinWindow", "Arpeggio Up"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTupletNM, "actionTupletNM", QT_TRANSLATE_NOOP("KorvalinWindow", "-n:m-"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionAccentStaccatissimo, "actionAccentStaccatissimo", QT_TRANSLATE_NOOP("KorvalinWindow", "Staccatissimo"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionAccentTenuto, "actionAccentTenuto", QT_TRANSLATE_NOOP("KorvalinWindow", "Tenuto"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionDirections, "actionDirections", QT_TRANSLATE_NOOP("KorvalinWindow", "Directions..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFadeOut, "actionFadeOut", QT_TRANSLATE_NOOP("KorvalinWindow", "Fade Out"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionVolumeSwell, "actionVolumeSwell", QT_TRANSLATE_NOOP("KorvalinWindow", "Volume Swell"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionClef, "actionClef", QT_TRANSLATE_NOOP("KorvalinWindow", "Clef..."), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMoveVoice, "actionMoveVoice", QT_TRANSLATE_NOOP("KorvalinWindow", "Move/Swap Voice..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionEditVoice4, "actionEditVoice4", QT_TRANSLATE_NOOP("KorvalinWindow", "Edit Voice 4"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionLeftHandTapping, "actionLeftHandTapping", QT_TRANSLATE_NOOP("KorvalinWindow", "Left Hand Tapping"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionGlissando, "actionGlissando", QT_TRANSLATE_NOOP("KorvalinWindow", "Glissando"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionPortamento, "actionPortamento", QT_TRANSLATE_NOOP("KorvalinWindow", "Portamento"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionRasgueado, "actionRasgueado", QT_TRANSLATE_NOOP("KorvalinWindow", "Rasgueado"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionLegato, "actionLegato", QT_TRANSLATE_NOOP("KorvalinWindow", "Legato"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSharpAccidental, "actionSharpAccidental", QT_TRANSLATE_NOOP("KorvalinWindow", "Sharp"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionDoubleSharpAccidental, "actionDoubleSharpAccidental", QT_TRANSLATE_NOOP("KorvalinWindow", "Double sharp"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFlatAccidental, "actionFlatAccidental", QT_TRANSLATE_NOOP("KorvalinWindow", "Flat"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionDoubleFlatAccidental, "actionDoubleFlatAccidental", QT_TRANSLATE_NOOP("KorvalinWindow", "Double flat"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTuplet2, "actionTuplet2", QT_TRANSLATE_NOOP("KorvalinWindow", "-2-"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionTuplet4, "actionTuplet4", QT_TRANSLATE_NOOP("KorvalinWindow", "-4-"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionLeftHandFingering_0, "actionLeftHandFingering_0", QT_TRANSLATE_NOOP("KorvalinWindow", "0"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionRemoveSecondary, "actionRemoveSecondary", QT_TRANSLATE_NOOP("KorvalinWindow", "Break Secondary Beams"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionForceTuplet, "actionForceTuplet", QT_TRANSLATE_NOOP("KorvalinWindow", "Force Tuplet Bracket"), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSaveAsTemplate, "actionSaveAsTemplate", QT_TRANSLATE_NOOP("KorvalinWindow", "Save As Template..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionCrescendo, "actionCrescendo", QT_TRANSLATE_NOOP("KorvalinWindow", "Crescendo"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionDecrescendo, "actionDecrescendo", QT_TRANSLATE_NOOP("KorvalinWindow", "Decrescendo"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSwell, "actionSwell", QT_TRANSLATE_NOOP("KorvalinWindow", "Swell"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionLetRingThroughout, "actionLetRingThroughout", QT_TRANSLATE_NOOP("KorvalinWindow", "Let Ring Throughout"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionLetRingOptions, "actionLetRingOptions", QT_TRANSLATE_NOOP("KorvalinWindow", "Let Ring Options..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionPalmMuteOptions, "actionPalmMuteOptions", QT_TRANSLATE_NOOP("KorvalinWindow", "Palm Mute Options..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionLeftHandFingering, "actionLeftHandFingering", QT_TRANSLATE_NOOP("KorvalinWindow", "Left Hand Fingering"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionRightHandFingering, "actionRightHandFingering", QT_TRANSLATE_NOOP("KorvalinWindow", "Right Hand Fingering"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFileLyrics, "actionFileLyrics", QT_TRANSLATE_NOOP("KorvalinWindow", "Lyrics"), nullptr, false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionHideLetRing, "actionHideLetRing", QT_TRANSLATE_NOOP("KorvalinWindow", "Hide Let ring"), nullptr, false, nullptr, Checkable | Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionEditAutomations, "actionEditAutomations", QT_TRANSLATE_NOOP("KorvalinWindow", "Edit Automations..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionAutoAccentuation, "actionAutoAccentuation", QT_TRANSLATE_NOOP("KorvalinWindow", "Auto Accentuation"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionAutoBrush, "actionAutoBrush", QT_TRANSLATE_NOOP("KorvalinWindow", "Auto Brush"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionPlayingStyle, "actionPlayingStyle", QT_TRANSLATE_NOOP("KorvalinWindow", "Playing Style"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionVariation0, "actionVariation0", QT_TRANSLATE_NOOP("KorvalinWindow", "Variation 1"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionVariation1, "actionVariation1", QT_TRANSLATE_NOOP("KorvalinWindow", "Variation 2"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionVariation2, "actionVariation2", QT_TRANSLATE_NOOP("KorvalinWindow", "Variation 3"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionVariation3, "actionVariation3", QT_TRANSLATE_NOOP("KorvalinWindow", "Variation 4"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMasterVolumeAutomation, "actionMasterVolumeAutomation", QT_TRANSLATE_NOOP("KorvalinWindow", "Insert Master Volume Automation..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionMasterPanAutomation, "actionMasterPanAutomation", QT_TRANSLATE_NOOP("KorvalinWindow", "Insert Master Pan Automation..."), nullptr, false, nullptr, Disabled, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionSystemsLayout, "actionSystemsLayout", QT_TRANSLATE_NOOP("KorvalinWindow", "System layout..."), nullptr, false, nullptr, 0, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionFineTuning, "actionFineTuning", QT_TRANSLATE_NOOP("KorvalinWindow", "Fine Tuning"), nullptr, false, nullptr, Checkable, QAction::TextHeuristicRole},
    {&KorvalinWindow::actionChangeSoundBanks, "actionChangeSoundBanks", QT_TRANSLATE_NOOP("KorvalinWindow", "Soundbanks changes..."), nullptr, false, nullptr, 0, QAction::TextHeuristicRole},
};
// clang-format on

} // namespace

// Fills the form for the given window, which must not be null. The steps depend on each other: the
// actions come first because the menus take them by pointer, the menus come before the bar that
// shows them, and the texts come last because retranslateUi touches all of these objects. Call it
// once per window: a second call would create a second set of actions, while the first set stayed
// with the window until its destruction. The objects are parented to the window, directly or
// through the menu bar, so the form has nothing to delete.
void KorvalinWindow::setupUi(QMainWindow* window)
{
    // A window that already has a name keeps it, so style sheet selectors and findChild() calls
    // that use that name go on working.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("KorvalinWindow"));
    // A starting size only; a size or geometry set after setupUi replaces it.
    window->resize(807, 577);
    QIcon appIcon;
    // The empty QSize leaves the size to the image file. Only the Normal/Off variant is given, and
    // Qt falls back on it for the other modes and states.
    appIcon.addFile(QStringLiteral(":/soft/App.png"), QSize(), QIcon::Normal, QIcon::Off);
    window->setWindowIcon(appIcon);
    // Fixes how the window formats and parses numbers and dates, whatever the system's settings
    // are; child widgets inherit it unless they are windows or set their own locale. It does not
    // choose the language of the texts: tr() goes by the installed translators.
    window->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    // One pass per row, in table order. Taking the row by reference avoids a copy, and the table
    // itself is const: what changes is the form and the window's children.
    for (const ActionSpec& entry : kActions) {
        // The window becomes the parent, so it deletes the action. Parenting does not show the
        // action anywhere: it appears in a menu only after an addAction() below, and some rows,
        // such as actionSoundStop, get none in this function.
        auto* action = new QAction(window);
        // QStringLiteral accepts only a literal, so a name read from the table goes through
        // QLatin1String instead. That is enough as long as the names stay plain ASCII.
        action->setObjectName(QLatin1String(entry.name));
        // Has to come before the Checked test, so that the action is already a toggle when its
        // state is set.
        if (entry.flags & Checkable)
            action->setCheckable(true);
        // No connection to this new action exists yet, so the toggled() signal that setChecked()
        // emits reaches no slot. Code that depends on the starting value has to read isChecked()
        // after setupUi.
        if (entry.flags & Checked)
            action->setChecked(true);
        // Independent of the two bits before it: actionSmooth starts checked and disabled at once,
        // and keeps its check mark when it is enabled later.
        if (entry.flags & Disabled)
            action->setEnabled(false);
        // Without a path the action keeps its null icon, and menus show the text alone.
        if (entry.icon) {
            QIcon icon;
            // One image serves all looks of the action. Qt derives the greyed version for a
            // disabled action from the Normal image, and a toggle such as actionMultitrack shows
            // the same image whether it is on or off.
            icon.addFile(QLatin1String(entry.icon), QSize(), QIcon::Normal, QIcon::Off);
            action->setIcon(icon);
        }
        // TextHeuristicRole is already the default of a new QAction, so only the rows with another
        // role need the call.
        if (entry.role != QAction::TextHeuristicRole)
            action->setMenuRole(entry.role);
        // Member access binds tighter than ->*, and ->* tighter than the assignment, so this reads
        // as (this->*(entry.member)) = action. For the row of actionFileOpen it does the same as
        // actionFileOpen = action. From here on the menu code below can use the members by name.
        this->*entry.member = action;
    }

    // Created bare, with no layout and no children; whoever fills the central area has to add
    // them.
    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    // QMainWindow takes ownership of the widget here, and a later setCentralWidget() call would
    // delete it, leaving this form's pointer dangling.
    window->setCentralWidget(centralwidget);

    // Kept in a member because the menus below need it as their parent and retranslateUi's titles
    // end up in it.
    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    // Same width as the window's starting size, 807. The value is provisional: once the bar is
    // installed, the main window's layout decides its geometry.
    menubar->setGeometry(QRect(0, 0, 807, 21));
    // Makes a named menu that is still empty, untitled and unattached. The parent given to QMenu
    // only settles ownership; the menu becomes visible through its menuAction(), which is added
    // further down. The title is left to retranslateUi, so that it can change with the language.
    auto makeMenu = [](QWidget* parent, const char* name) {
        auto* menu = new QMenu(parent);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    // The order of these calls is free, apart from menuLanguage, and is not the order on screen:
    // View is created third but stands fourth in the bar.
    menuFile = makeMenu(menubar, "menuFile");
    // Needs menuFile to exist, since that is its parent. It is a submenu of File and is therefore
    // left out of the list of menus for the bar.
    menuLanguage = makeMenu(menuFile, "menuLanguage");
    menuView = makeMenu(menubar, "menuView");
    // Gets a place in the bar and a title, but no action from this function.
    menuHelp = makeMenu(menubar, "menuHelp");
    menuWindow = makeMenu(menubar, "menuWindow");
    menuSound = makeMenu(menubar, "menuSound");
    menu_BUG_REPORT = makeMenu(menubar, "menu_BUG_REPORT");
    menuSection = makeMenu(menubar, "menuSection");
    // Passes the bar to the main window, which owns it from here on. The bar may still be without
    // entries at this point, because it picks up actions whenever they are added.
    window->setMenuBar(menubar);

    // This list sets the order in the bar, from left to right: File, Section, Sound, View, Window,
    // Help and the feedback menu. A new top-level menu must be added here as well as created
    // above, or it never shows. The entries have no text yet; each menuAction() takes over the
    // title that retranslateUi sets.
    for (QMenu* menu :
         {menuFile, menuSection, menuSound, menuView, menuWindow, menuHelp, menu_BUG_REPORT})
        menubar->addAction(menu->menuAction());

    // Of the File entries, only Open, Preferences, the weblinks entry and Quit start enabled; the
    // others carry the Disabled bit in the table. A menu shows its entries in the order of these
    // calls, so moving a line moves the entry.
    menuFile->addAction(actionFileOpen);
    menuFile->addAction(actionFileClose);
    menuFile->addAction(actionFileScoreInfo);
    menuFile->addAction(actionTrackProperties);
    menuFile->addAction(actionFilePrint);
    menuFile->addAction(actionFilePrintPreview);
    // On macOS its PreferencesRole takes this entry out of File and into the application menu, so
    // its position here counts on the other platforms only.
    menuFile->addAction(actionPreferences);
    menuFile->addAction(actionAssociate_to_Plenora_weblinks);
    // A submenu enters its parent menu through its menuAction(). Here it stands between the
    // weblinks entry and the separator, and this function adds no languages to it.
    menuFile->addAction(menuLanguage->menuAction());
    menuFile->addSeparator();
    // Last, behind the separator. QuitRole moves it to the application menu on macOS.
    menuFile->addAction(actionFileQuit);

    // The three section actions start disabled, so the menu can be opened at first but offers
    // nothing to choose.
    menuSection->addAction(actionGoto);
    menuSection->addAction(actionPreviousSection);
    menuSection->addAction(actionNextSection);
    // A separator at the end starts a new group for entries appended later. While nothing follows
    // it, Qt's default of collapsing separators keeps it from being drawn.
    menuSection->addSeparator();

    // First of three groups: the transport commands, then the playback toggles, then the audio
    // settings. Each entry of this menu starts disabled. actionSoundStop exists in the table but
    // is not placed here.
    menuSound->addAction(actionSoundPlay);
    menuSound->addAction(actionPlayFromTheBeginning);
    menuSound->addAction(actionSoundGoToFirst);
    menuSound->addAction(actionSoundRewind);
    menuSound->addAction(actionSoundFastForward);
    menuSound->addAction(actionSoundGoToLast);
    menuSound->addSeparator();
    // This action and the two after it are toggles, so the menu draws a check mark for their
    // state. None of them starts checked.
    menuSound->addAction(actionSoundRepeat);
    menuSound->addAction(actionSoundMetronome);
    menuSound->addAction(actionSoundCountDown);
    menuSound->addSeparator();
    // Uses the table's icon for the menu entry too: the menus share the one QAction with any other
    // widget it is added to, so a change of its text, icon or state shows in each of those places.
    menuSound->addAction(actionAudioSettings);

    // Each entry of the View menu is checkable. All but the last three, which are the instrument
    // panel, the reduced tracks view and full screen, start disabled.
    menuView->addAction(actionMultitrack);
    menuView->addAction(actionConcertTone);
    menuView->addSeparator();
    // The five layout modes form one group on screen. Only this one starts checked, and this
    // function puts them in no QActionGroup, so nothing in it makes Qt clear one mode when another
    // is chosen.
    menuView->addAction(actionViewModePage);
    menuView->addAction(actionViewModePageTwoByCol);
    menuView->addAction(actionViewModeParchment);
    menuView->addAction(actionViewModeVerticalScreen);
    menuView->addAction(actionViewModeHorizontalScreen);
    menuView->addSeparator();
    menuView->addAction(actionEnableBrowser);
    menuView->addSeparator();
    // Starts checked although it is disabled: the mark is visible, but the user cannot change it
    // until the action is enabled.
    menuView->addAction(actionSmooth);
    menuView->addSeparator();
    // Usable from the start, as its row carries Checkable without Disabled; the same goes for the
    // next entry and for full screen.
    menuView->addAction(actionInstrumentPanel);
    menuView->addAction(actionReduceTracksView);
    menuView->addSeparator();
    menuView->addAction(actionFull_Screen);

    // Both tab commands start disabled and are plain commands, not toggles.
    menuWindow->addAction(actionWindowNextTab);
    menuWindow->addAction(actionWindowPreviousTab);
    // Leaves room for a second group, as in the Section menu: entries appended later are set apart
    // from the two tab commands.
    menuWindow->addSeparator();

    // Both entries have flags of 0 in the table, so they can be used without an open document.
    menu_BUG_REPORT->addAction(actionReportBug);
    menu_BUG_REPORT->addAction(actionSendFeedback);

    // Runs last because it dereferences each action of the table and the eight menu pointers.
    // Before this call the actions and menus have no text at all.
    retranslateUi(window);
}

// Sets all visible texts of the form again, in the language of the translators installed at the
// moment of the call. It changes neither icons nor checked or enabled states, so it can be
// repeated after a change of language. Text that other code has given to one of these actions or
// menus is overwritten, so such code has to set it again afterwards. setupUi must have run first.
void KorvalinWindow::retranslateUi(QMainWindow* window)
{
    // tr() returns its source text when it finds no translation, so the title is never lost for
    // want of a translation file.
    window->setWindowTitle(tr("Plenora"));
    // Help text for Qt's "What's This?" mode, separate from the title above.
    window->setWhatsThis(tr("Korvalin 6.0"));
    // Covers the actions that stand in no menu as well, because it follows the table and not the
    // menus.
    for (const ActionSpec& entry : kActions) {
        // Reads the pointer that setupUi stored for this row; no search by object name is
        // involved.
        QAction* action = this->*entry.member;
        // The argument is a variable, which the translation tools cannot extract. The literals are
        // therefore marked in the table, under the context "KorvalinWindow", and the lookup
        // succeeds only if tr() uses that same context.
        action->setText(tr(entry.text));
        // Rows without a tool tip are left alone: Qt then derives the tip from the action's text,
        // so it follows the language by itself. actionSoundPlay, for example, shows its "Play"
        // text as the tip.
        if (entry.toolTip) {
            action->setToolTip(tr(entry.toolTip));
            // Nested under the tool tip test, so the what's-this text is never set from a null
            // pointer.
            if (entry.whatsThisIsTip)
                action->setWhatsThis(tr(entry.toolTip));
        }
    }
    // The menu titles are not in the table. Their literals stand directly in tr(), where the
    // translation tools can pick them up. A new menu needs its own line here, or its entry stays
    // blank.
    menuFile->setTitle(tr("File"));
    // setTitle() also updates the menu's menuAction(), so the entry inside File changes along with
    // it.
    menuLanguage->setTitle(tr("Language"));
    menuView->setTitle(tr("View"));
    menuHelp->setTitle(tr("Help"));
    menuWindow->setTitle(tr("Window"));
    menuSound->setTitle(tr("Sound"));
    // The source text is the key of the lookup, brackets and spaces included. Changing a character
    // here loses the existing translations until the translation files are updated to match.
    menu_BUG_REPORT->setTitle(tr("[BUG / FEEDBACK]"));
    menuSection->setTitle(tr("Section"));
}

// Returns the form's actions in table order, including those that stand in no menu. The list is a
// new one on each call, so a caller may change it freely, but the pointers in it still belong to
// the window and must not be deleted or used after it. Call it after setupUi, which gives the
// members their values.
QList<QAction*> KorvalinWindow::actions() const
{
    QList<QAction*> all;
    // std::size counts the rows at compile time, so the list follows the table without a number to
    // maintain. The cast is there because it yields an unsigned size while Qt's containers count
    // with the signed qsizetype. With the room reserved, the appends below cause no further
    // allocation.
    all.reserve(static_cast<qsizetype>(std::size(kActions)));
    // The same table walk as in setupUi, so a row added there shows up here with no further
    // change.
    for (const ActionSpec& entry : kActions)
        all.append(this->*entry.member);
    return all;
}

} // namespace Ui
