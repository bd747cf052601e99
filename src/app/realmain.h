#pragma once

#include <functional>

class Korvalin;
class MessagePresenter;

// Runs the start-up sequence on the constructed application object; true when the event loop
// may run.
using StartSequence = std::function<bool(Korvalin&)>;

// The program from the application object's construction to the end of its event loop: working
// folder, installer check, updater clean-up, Qt version check, the single-instance decision,
// `start` and the event loop. Returns the process exit code; the application object is
// destroyed on every path. `argc` must live for the whole run; `messages` shows every message
// box and file dialog of the run, and the application object is made with it.
int realMain(int& argc, char** argv, MessagePresenter& messages, const StartSequence& start);
