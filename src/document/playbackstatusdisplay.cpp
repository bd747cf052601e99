/*
 * Keeps the virtual destructor's definition out of line, in one place.
 */
#include "document/playbackstatusdisplay.h"

PlaybackStatusDisplay::~PlaybackStatusDisplay() = default;
