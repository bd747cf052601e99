#pragma once

// What the main window is showing or doing; broadcast to every feature. A feature's
// availability is a bit set of these values.
enum FeatureContext
{
    DocumentActive = 1,
    Playing = 2,
    Loading = 4,
    LibraryShown = 8,
};
