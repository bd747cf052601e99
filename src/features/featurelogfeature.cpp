/*
 * Follows the window's actions and records the named ones in the core's command-stack log when
 * they are triggered. The constructor makes the connections once; a trigger then runs a slot,
 * which passes its line pattern to writeLine(), and that finds the action as the sender of the
 * signal.
 */
#include "features/featurelogfeature.h"

#include "kv/core.h"

#include <QAction>
#include <QTextStream>

FeatureLogFeature::FeatureLogFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
    if (QObject* window = parent()) {
        for (QAction* action : window->findChildren<QAction*>())
            connect(action, &QAction::triggered, this, &FeatureLogFeature::logActionTriggered);
    }
}

FeatureLogFeature::~FeatureLogFeature() = default;

void FeatureLogFeature::attachView(DocumentView* view)
{
    m_view = view;
}

void FeatureLogFeature::detachView(DocumentView*)
{
    m_view = nullptr;
}

void FeatureLogFeature::logActionTriggered(bool checked)
{
    writeLine(QStringLiteral("ACTION TRIGGERED (%0) %1"), checked);
}

void FeatureLogFeature::logActionToggled(bool checked)
{
    writeLine(QStringLiteral("ACTION TOGGLED   (%0) %1"), checked);
}

void FeatureLogFeature::writeLine(const QString& format, bool checked)
{
    const auto* action = qobject_cast<const QAction*>(sender());
    // Outside a signal sender() is null, so nothing is written.
    if (!action || action->objectName().isEmpty() || !kv::Core::instanceExists())
        return;
    QFile* log = kv::Core::instance().logCommandStackFile();
    if (!log)
        return;
    QString line = format;
    // "true " is padded to the five characters of "false", so that the action names line up in the
    // log.
    line.replace(QLatin1String("%0"), checked ? QStringLiteral("true ") : QStringLiteral("false"));
    line.replace(QLatin1String("%1"), action->objectName());
    QTextStream stream(log);
    stream << line << '\n';
    stream.flush();
}
