#include "online/launchupdaterfeature.h"

#include "utils/xmldocument.h"

#include <QDebug>
#include <QSettings>

#include <string>
#include <vector>

namespace {

// Every element of that name below parent (not parent itself), in document order.
void collectBelow(const utils::XMLElement& parent, const std::string& name,
                  std::vector<utils::XMLElement>& found)
{
    for (const utils::XMLElement& child : parent.children()) {
        if (child.name() == name)
            found.push_back(child);
        collectBelow(child, name, found);
    }
}

QString childText(const utils::XMLElement& element, const char* name)
{
    return QString::fromStdString(element.firstChild(name).text());
}

} // namespace

LaunchUpdaterFeature::LaunchUpdaterFeature() : KillerFeature(DocumentActive, true) {}

LaunchUpdaterFeature::~LaunchUpdaterFeature() = default;

bool LaunchUpdaterFeature::updatesFound()
{
    return QSettings().value(QStringLiteral("updater/updatesFound"), false).toBool();
}

void LaunchUpdaterFeature::finishCheck(const QByteArray& answer, bool networkError)
{
    const int count = networkError ? -1 : countPackagesToInstall(answer, m_installedPackages);
    if (count < 0) {
        m_checkState = CheckFailed;
        return;
    }
    qDebug() << "There are " << count << " packages to install";
    m_checkState = count > 0 ? UpdatesAvailable : UpToDate;
    QSettings().setValue(QStringLiteral("updater/updatesFound"), count > 0);
}

int LaunchUpdaterFeature::countPackagesToInstall(const QByteArray& answer,
                                                 const PackageRegistry& installed)
{
    utils::XMLDocument document;
    if (!document.parse(answer.toStdString()) || document.rootElement().isNull())
        return -1;
    std::vector<utils::XMLElement> packages;
    collectBelow(document.rootElement(), "Package", packages);
    int count = 0;
    for (const utils::XMLElement& package : packages) {
        if (isPackageToInstall(package, installed))
            ++count;
    }
    return count;
}

bool LaunchUpdaterFeature::isPackageToInstall(const utils::XMLElement& package,
                                              const PackageRegistry& installed)
{
    const QString id = childText(package, "Id");
    const QString footprint = childText(package, "Footprint");

    if (const utils::XMLElement depends = package.firstChild("Depends"); !depends.isNull()) {
        std::vector<utils::XMLElement> packs;
        collectBelow(depends, "Pack", packs);
        for (const utils::XMLElement& pack : packs) {
            const QString dependency = QString::fromStdString(pack.attribute("id").value());
            const int revision = QString::fromStdString(pack.attribute("rev").value()).toInt();
            if (!installed.isInstalledAtRevision(dependency, revision)) {
                qDebug() << "Pack " << id << " needs package " << dependency << " at revision "
                         << revision;
                return false;
            }
        }
    }
    if (installed.isInstalledWithFootprint(id, footprint)) {
        qDebug() << "Package" << id << "with footprint " << footprint << "is already installed";
        return false;
    }
    qDebug() << "Pack to install:" << id << "(" << footprint << ")";
    return true;
}
