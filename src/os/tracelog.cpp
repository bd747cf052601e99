/*
 * Defines the trace category and installs the filter rules for library messages.
 */
#include "os/tracelog.h"

Q_LOGGING_CATEGORY(plenoraTrace, "plenora.trace", QtInfoMsg)

void applyLoggingRules()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("default.info=false\nqt.webenginecontext.info=false"));
}
