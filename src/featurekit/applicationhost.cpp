/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "featurekit/applicationhost.h"

ApplicationHost::~ApplicationHost() = default;
