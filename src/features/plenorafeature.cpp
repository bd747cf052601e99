#include "features/plenorafeature.h"

#include "document/document.h"
#include "document/documenthost.h"
#include "document/documentview.h"
#include "featurekit/featureregistry.h"
#include "featurekit/featurewindow.h"
#include "features/displayhost.h"
#include "features/openfilefeature.h"
#include "features/openfilehost.h"
#include "online/launchupdaterfeature.h"
#include "online/plenoraview.h"
#include "widgets/tabwidget.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

template <typename T>
T* windowFeature()
{
    DisplayHost* host = DisplayHost::current();
    FeatureRegistry* registry = host ? host->windowFeatures() : nullptr;
    return registry ? registry->feature<T>() : nullptr;
}

} // namespace

PlenoraFeature::PlenoraFeature() : KillerFeature(DocumentActive, true) {}

PlenoraFeature::~PlenoraFeature()
{
    // The view is not in the parent tree of the feature: it belongs to the window's page stack
    // once shown, or to nobody.
    if (m_page && !m_page->parent())
        delete m_page;
}

PlenoraView* PlenoraFeature::libraryView() const
{
    return m_view;
}

void PlenoraFeature::makePage()
{
    if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        auto* view = new PlenoraView(this);
        view->setObjectName(QStringLiteral("libraryPage"));
        m_view = view;
        m_page = view;
        if (!m_lastWeblink.isEmpty())
            view->openScorePage(m_lastWeblink);
        return;
    }
    auto* label = new QLabel(tr("The online library is not available in this version."));
    label->setObjectName(QStringLiteral("libraryPage"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("#libraryPage {background-color: #616362; color: "
                                        "#e0e0e0; font-size: 15px;}"));
    m_page = label;
}

void PlenoraFeature::setPlnViewVisible(bool visible)
{
    FeatureWindow* host = window();
    if (!host)
        return;
    if (!visible) {
        if (m_view)
            m_view->audioPreviewStop(QString());
        host->setCurrentPage(host->documentsPage());
        return;
    }
    if (!m_page)
        makePage();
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
    if (m_view)
        m_view->openScorePage(id);
    emit weblinkOpened(id);
}

bool PlenoraFeature::openLibraryScore(int id)
{
    return m_view && m_view->fetchLibraryScore(id);
}

QList<Document*> PlenoraFeature::openDocuments() const
{
    QList<Document*> documents;
    const OpenFileHost* host = OpenFileHost::current();
    for (int i = 0; host && i < host->documentViewCount(); ++i) {
        const DocumentView* view = host->documentView(i);
        documents << (view ? view->document() : nullptr);
    }
    return documents;
}

void PlenoraFeature::showDocumentTab(int index)
{
    if (OpenFileHost* host = OpenFileHost::current())
        host->activateDocumentView(index);
}

Document* PlenoraFeature::loadLibraryScore(filesystem::FileHandle* file, int resourceId)
{
    OpenFileFeature* loader = windowFeature<OpenFileFeature>();
    return loader ? loader->loadDocument(file, QStringLiteral("Plenora document"), nullptr, true,
                                         resourceId)
                  : nullptr;
}

AudioLayer* PlenoraFeature::audioOutput() const
{
    const DocumentHost* host = DocumentHost::current();
    return host ? host->audioOutput() : nullptr;
}

void PlenoraFeature::launchUpdater()
{
    LaunchUpdaterFeature* updater = windowFeature<LaunchUpdaterFeature>();
    if (updater && (updater->checkState() == LaunchUpdaterFeature::UpdatesAvailable ||
                    LaunchUpdaterFeature::updatesFound()))
        updater->launchZEDirizod();
}
