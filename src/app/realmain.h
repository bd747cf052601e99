#pragma once

#include <functional>

class Korvalin;
class MessagePresenter;
class QDir;
class QString;

// Runs the start-up sequence on the constructed application object; true when the event loop
// may run.
using StartSequence = std::function<bool(Korvalin&)>;

// The program from the application object's construction to the end of its event loop: working
// folder, installer check, updater clean-up, Qt version check, the single-instance decision,
// `start` and the event loop. Returns the process exit code; the application object is
// destroyed on every path. `argc` must live for the whole run; `messages` shows every message
// box and file dialog of the run, and the application object is made with it.
int realMain(int& argc, char** argv, MessagePresenter& messages, const StartSequence& start);

// The form in which the program's first argument is kept or handed to the running instance: a
// library link as it is, unless a file of that name exists in `startFolder` (the folder the
// program was started in); anything else, colons and other schemes' addresses included, as a
// file name made absolute against `startFolder`, whether or not such a file exists, so that
// whoever opens it can say what it is. An empty argument stays empty.
QString handedOverArgument(const QString& argument, const QDir& startFolder);
