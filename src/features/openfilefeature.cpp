#include "features/openfilefeature.h"
#include <QSettings>

OpenFileFeature::OpenFileFeature() : KillerFeature(DocumentActive | LibraryShown, true) {}

OpenFileFeature::~OpenFileFeature() = default;

void OpenFileFeature::openDroppedFiles(const QStringList&) {}

void OpenFileFeature::setActiveDocFilePath(const QString& path)
{
    QSettings().setValue(QStringLiteral("ActiveDocFilePath"), path);
}
