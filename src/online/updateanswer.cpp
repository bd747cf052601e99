/*
 * Counts the packages of an update answer that are still to be installed. The answer passes the
 * size check, the parser and the depth check in that order, and a failure at one of them ends the
 * count with -1. The packages found are then judged one by one against the registry, first by
 * their dependencies and then by their own footprint.
 */
#include "online/updateanswer.h"
#include "os/tracelog.h"

#include "utils/xmldocument.h"

#include <QDebug>

#include <string>
#include <vector>

namespace updateanswer {

namespace {

// Every element of that name below parent (not parent itself), in document order. Walks with its
// own stack; false when the tree goes deeper than MaxDepth below parent.
bool collectBelow(const utils::XMLElement& parent, const std::string& name,
                  std::vector<utils::XMLElement>& found)
{
    // One open element on the path from parent: its children and the index of the next one to
    // visit. The explicit stack keeps deep input from using up the call stack.
    struct Level
    {
        std::vector<utils::XMLElement> children;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({parent.children()});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.children.size()) {
            levels.pop_back();
            continue;
        }
        // The child is copied and the index advanced before anything is pushed, since push_back
        // may move the levels and leave the reference level dangling.
        const utils::XMLElement child = level.children[level.next++];
        if (child.name() == name)
            found.push_back(child);
        std::vector<utils::XMLElement> below = child.children();
        if (below.empty())
            continue;
        // The stack size equals the depth of the child at hand, 1 for a direct child of parent.
        // With MaxDepth 64, an element at depth 64 is accepted, but one that has children itself
        // ends the walk with false.
        if (levels.size() >= std::size_t(MaxDepth))
            return false;
        levels.push_back({std::move(below)});
    }
    return true;
}

QString childText(const utils::XMLElement& element, const char* name)
{
    return QString::fromStdString(element.firstChild(name).text());
}

} // namespace

int countPackagesToInstall(const QByteArray& answer, const PackageRegistry& installed, QString* why)
{
    // Logs the reason, copies it to why when the caller gave one, and returns the -1 that the
    // caller passes on.
    const auto refuse = [why](const QString& reason) {
        qWarning().noquote() << "Update answer refused:" << reason;
        if (why)
            *why = reason;
        return -1;
    };
    // Checked first, so an oversized answer is neither copied into a string nor parsed.
    if (answer.size() > MaxAnswerSize)
        return refuse(QStringLiteral("larger than %1 bytes").arg(MaxAnswerSize));
    utils::XMLDocument document;
    if (!document.parse(answer.toStdString()) || document.rootElement().isNull())
        return refuse(QStringLiteral("not well-formed XML (%1)")
                          .arg(QString::fromStdString(document.errorMessage())));
    std::vector<utils::XMLElement> packages;
    if (!collectBelow(document.rootElement(), "Package", packages))
        return refuse(QStringLiteral("nested deeper than %1 levels").arg(MaxDepth));
    int count = 0;
    for (const utils::XMLElement& package : packages) {
        if (isPackageToInstall(package, installed))
            ++count;
    }
    return count;
}

bool isPackageToInstall(const utils::XMLElement& package, const PackageRegistry& installed)
{
    const QString id = childText(package, "Id");
    const QString footprint = childText(package, "Footprint");

    if (const utils::XMLElement depends = package.firstChild("Depends"); !depends.isNull()) {
        std::vector<utils::XMLElement> packs;
        // Within countPackagesToInstall this cannot fail, because the whole document has already
        // passed the same limit from its root. It matters for a direct caller, who gets false for
        // dependencies nested too deep.
        if (!collectBelow(depends, "Pack", packs))
            return false;
        for (const utils::XMLElement& pack : packs) {
            const QString dependency = QString::fromStdString(pack.attribute("id").value());
            // toInt() gives 0 for a missing or non-numeric revision, and the registry is then
            // asked about revision 0.
            const int revision = QString::fromStdString(pack.attribute("rev").value()).toInt();
            if (!installed.isInstalledAtRevision(dependency, revision)) {
                qCDebug(plenoraTrace) << "Pack " << id << " needs package " << dependency
                                      << " at revision " << revision;
                return false;
            }
        }
    }
    if (installed.isInstalledWithFootprint(id, footprint)) {
        qCDebug(plenoraTrace) << "Package" << id << "with footprint " << footprint
                              << "is already installed";
        return false;
    }
    qCDebug(plenoraTrace) << "Pack to install:" << id << "(" << footprint << ")";
    return true;
}

} // namespace updateanswer
