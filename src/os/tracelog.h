#pragma once

#include <QLoggingCategory>

// The program's debugging lines (start-up timings, relayout times, traces of what the user did):
// off by default, so that the standard error carries warnings and errors only. The rule
// QT_LOGGING_RULES="plenora.trace.debug=true" in the environment brings them back.
Q_DECLARE_LOGGING_CATEGORY(plenoraTrace)

// The standard error carries warnings and errors only: sets the logging rules that keep the
// libraries' information lines off it (the web engine's description of its set-up and its note
// that its sandbox is off). Rules given in QT_LOGGING_RULES still win over these. Called once at
// the start of the player, before anything logs.
void applyLoggingRules();
