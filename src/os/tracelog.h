#pragma once

#include <QLoggingCategory>

// The program's debugging lines (start-up timings, relayout times, traces of what the user did):
// off by default, so that the standard error carries warnings and errors only. The rule
// QT_LOGGING_RULES="plenora.trace.debug=true" in the environment brings them back.
Q_DECLARE_LOGGING_CATEGORY(plenoraTrace)
