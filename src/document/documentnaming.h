#pragma once

#include <QString>

class Document;

// The name a document shows in its tab and in the window title, from its origin, state, file
// name and original path.
QString documentDisplayName(const Document& document);
