#include "features/plenorafeature.h"

#include "featurekit/featurewindow.h"
#include "widgets/tabwidget.h"

#include <QLabel>

PlenoraFeature::PlenoraFeature() : KillerFeature(DocumentActive, true) {}

PlenoraFeature::~PlenoraFeature() = default;

void PlenoraFeature::setPlnViewVisible(bool visible)
{
    FeatureWindow* host = window();
    if (!host)
        return;
    if (!visible) {
        host->setCurrentPage(host->documentsPage());
        return;
    }
    if (!m_page) {
        // The library view comes with the online library; until then its page says so.
        auto* label = new QLabel(tr("The online library is not available in this version."));
        label->setObjectName(QStringLiteral("libraryPage"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("#libraryPage {background-color: #616362; color: "
                                            "#e0e0e0; font-size: 15px;}"));
        m_page = label;
    }
    if (TabWidget* tabs = host->tabWidget()) {
        // The tabs' own request to stop playback is blocked with their other signals.
        if (context() == Playing)
            host->stopPlayback();
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(-1);
    }
    host->setCurrentPage(m_page);
}

void PlenoraFeature::openWeblink(const QString& id)
{
    m_lastWeblink = id;
    emit weblinkOpened(id);
}
