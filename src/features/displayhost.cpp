/*
 * Gives the interface's virtual destructor its one definition outside the header.
 */
#include "features/displayhost.h"

DisplayHost::~DisplayHost() = default;
