#include "document/documentview.h"

#include "document/document.h"
#include "document/documentnaming.h"
#include "renderer/kvrendererstylesheet.h"
#include "widgets/customscrollbar.h"

#include <QGridLayout>
#include <QPalette>

namespace {
bool g_smoothScrolling = false;
}

DocumentView::DocumentView(Document* document, KorvalinWindow* window,
                           const KVRendererStylesheet* stylesheet)
    : m_document(document), m_window(window),
      m_stylesheet(stylesheet ? std::make_unique<KVRendererStylesheet>(*stylesheet)
                              : std::make_unique<KVRendererStylesheet>())
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_verticalBar = new CustomScrollBar(Qt::Vertical);
    m_verticalBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_verticalBar->setBottomEdgeFlag(true);
    m_horizontalBar = new CustomScrollBar(Qt::Horizontal);
    m_horizontalBar->setRightEdgeFlag(true);

    // The score view: a blank page until the renderer takes this place.
    m_renderer = new QWidget;
    m_renderer->setObjectName(QStringLiteral("renderer"));
    m_renderer->setFocusPolicy(Qt::StrongFocus);
    m_renderer->setAutoFillBackground(true);
    QPalette palette = m_renderer->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_renderer->setPalette(palette);

    m_layout->addWidget(m_renderer, 0, 0);
    m_layout->addWidget(m_horizontalBar, 1, 0);
    m_layout->addWidget(m_verticalBar, 0, 1);

    if (m_document) {
        m_document->addView(this);
        connect(m_document.get(), &Document::documentModified, this,
                &DocumentView::shouldUpdateDocumentName);
        connect(m_document.get(), &Document::fileNameChanged, this,
                &DocumentView::shouldUpdateDocumentName);
    }
}

DocumentView::~DocumentView()
{
    if (m_document)
        m_document->removeView(this);
}

void DocumentView::setScrollBarsVisible(bool visible)
{
    m_verticalBar->setVisible(visible);
    m_horizontalBar->setVisible(visible);
}

bool DocumentView::isPlaying() const
{
    return m_document && !m_document->isStopped();
}

void DocumentView::setSmoothScrolling(bool on)
{
    g_smoothScrolling = on;
}

bool DocumentView::smoothScrolling()
{
    return g_smoothScrolling;
}

void DocumentView::shouldUpdateDocumentName()
{
    if (!m_document)
        return;
    QString name = documentDisplayName(*m_document);
    if (m_document->isModified())
        name += QLatin1Char('*');
    emit tabNameChanged(this, name);
}
