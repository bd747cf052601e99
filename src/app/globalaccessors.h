#pragma once

class Document;
class KorvalinWindow;

namespace kv {
class Score;
class ScoreCursor;
} // namespace kv
namespace wyn {
class Conductor;
}

// Shortcuts to the main window's state, for code that is handed no window: each goes through the
// application object's window (the program's one look-up of the application object outside its
// start). The program's own classes are handed the application or the window instead. All of
// them but activeCursor answer null (false) when there is no application object or main window.

// The application's main window, or null.
KorvalinWindow* korvalinWindow();
// The active document, or null.
Document* activeDocument();
// The active document's conductor, or null when no document is active.
wyn::Conductor* activeConductor();
// The active document's score, or null.
kv::Score* activeScore();
// The active score's cursor; with no active document, a process-wide empty cursor (never null).
kv::ScoreCursor* activeCursor();
bool isMainWindowFullScreen();
