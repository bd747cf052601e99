#include "features/openfilefeature.h"

#include "featurekit/featurewindow.h"
#include "utils/properties/register.h"
#include "widgets/messagepresenter.h"

#include <QSettings>
#include <QWidget>

OpenFileFeature::OpenFileFeature() : KillerFeature(DocumentActive | LibraryShown, true) {}

OpenFileFeature::~OpenFileFeature() = default;

void OpenFileFeature::openDroppedFiles(const QStringList&) {}

void OpenFileFeature::installSoundBankFile(const QStringList& paths)
{
    emit soundBankInstallRequested(paths);
    MessagePresenter::information(qobject_cast<QWidget*>(parent()), tr("Sound banks"),
                                  tr("Installing sound banks is not available in this version."));
}

void OpenFileFeature::setActiveDocFilePath(const QString& path)
{
    QSettings().setValue(QStringLiteral("ActiveDocFilePath"), path);
}

bool OpenFileFeature::isMaxOpenedDocumentsReached() const
{
    int limit = -1;
    if (!utils::properties::_Register::getInstance().readInt("/ui/widgets/tabbar/max_opened_files",
                                                             limit))
        limit = -1;
    if (limit == -1)
        return false;
    const FeatureWindow* host = window();
    return host && host->documentViewCount() >= limit;
}
