/*
 * Holds the window interface's virtual destructor, defined once out of line.
 */
#include "featurekit/featurewindow.h"

FeatureWindow::~FeatureWindow() = default;
