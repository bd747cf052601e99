#include "features/openfilefeature.h"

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
