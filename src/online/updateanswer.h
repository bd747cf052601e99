#pragma once

#include "online/packageregistry.h"
#include "utils/xmlelement.h"

#include <QByteArray>
#include <QString>

// The update service's answer: an XML list of "Package" elements compared with the installed
// packages. Outside bytes: larger or deeper answers than an update list ever is are refused.
namespace updateanswer {

// Larger answers are refused (and abandoned while they arrive).
constexpr qsizetype MaxAnswerSize = 1 << 20;
// Deeper nesting below the document element is refused.
constexpr int MaxDepth = 64;

// The number of "Package" elements of the answer that are to be installed, or -1 (with the
// reason in `why` and the log) when the answer is larger than MaxAnswerSize, not well-formed XML
// or nested deeper than MaxDepth.
int countPackagesToInstall(const QByteArray& answer, const PackageRegistry& installed,
                           QString* why = nullptr);
// A package is to be installed when every package it depends on is installed at the revision
// it asks for and it is not already installed with the same footprint.
bool isPackageToInstall(const utils::XMLElement& package, const PackageRegistry& installed);

} // namespace updateanswer
