/*
 * Both special members are defaulted here; destroying the map frees its keys alone.
 */
#include "widgets/dockablewidgetcontainer.h"

DockableWidgetContainer::DockableWidgetContainer() = default;
DockableWidgetContainer::~DockableWidgetContainer() = default;
