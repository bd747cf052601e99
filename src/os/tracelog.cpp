#include "os/tracelog.h"

Q_LOGGING_CATEGORY(plenoraTrace, "plenora.trace", QtInfoMsg)
