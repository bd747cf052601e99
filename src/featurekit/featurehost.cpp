/*
 * Holds the host interface's virtual destructor, defined once out of line.
 */
#include "featurekit/featurehost.h"

FeatureHost::~FeatureHost() = default;
