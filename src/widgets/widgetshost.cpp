/*
 * Defines the interface's destructor out of line, in one translation unit.
 */
#include "widgets/widgetshost.h"

WidgetsHost::~WidgetsHost() = default;
