#include "features/preferencesfeature.h"

#include <QSettings>

namespace {

const QString SmoothCursorKey = QStringLiteral("SmoothCursor");

} // namespace

PreferencesFeature::PreferencesFeature() : KillerFeature(DocumentActive | LibraryShown, true)
{
    loadSettings();
}

PreferencesFeature::~PreferencesFeature() = default;

void PreferencesFeature::loadSettings()
{
    m_smoothCursor = QSettings().value(SmoothCursorKey, true).toBool();
}

void PreferencesFeature::setSmoothCursor(bool on)
{
    QSettings().setValue(SmoothCursorKey, on);
    m_smoothCursor = on;
}
