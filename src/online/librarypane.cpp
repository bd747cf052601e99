/*
 * Defines the destructor of the abstract library pane outside its header.
 */
#include "online/librarypane.h"

LibraryPane::~LibraryPane() = default;
