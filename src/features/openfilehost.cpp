/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "features/openfilehost.h"

OpenFileHost::~OpenFileHost() = default;
