#pragma once

#include <QWidget>

#include <memory>

class CustomScrollBar;
class Document;
class KorvalinWindow;
class KVRendererStylesheet;
class QGridLayout;

// One score tab of the main window: shows one Document through the score view widget with a
// vertical and a horizontal scroll bar. The view owns its document and its own copy of the
// renderer stylesheet. Until the renderer exists, renderer() is a plain placeholder widget.
class DocumentView : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `document`; `stylesheet` is copied (null gives a default stylesheet).
    DocumentView(Document* document, KorvalinWindow* window,
                 const KVRendererStylesheet* stylesheet);
    ~DocumentView() override;

    Document* document() const { return m_document.get(); }
    KorvalinWindow* window() const { return m_window; }
    QWidget* renderer() const { return m_renderer; }
    const KVRendererStylesheet& stylesheet() const { return *m_stylesheet; }
    CustomScrollBar* verticalScrollBar() const { return m_verticalBar; }
    CustomScrollBar* horizontalScrollBar() const { return m_horizontalBar; }
    bool isMultiVoiceEdition() const { return m_multiVoiceEdition; }

    void setScrollBarsVisible(bool visible);

    // True while the document plays.
    bool isPlaying() const;

    // Process-wide smooth scrolling of the score views.
    static void setSmoothScrolling(bool on);
    static bool smoothScrolling();

public slots:
    // Recomputes the tab name and emits tabNameChanged.
    void shouldUpdateDocumentName();

signals:
    void tabNameChanged(DocumentView* view, const QString& name);
    void cursorMoved();

private:
    std::unique_ptr<Document> m_document;
    KorvalinWindow* m_window;
    std::unique_ptr<KVRendererStylesheet> m_stylesheet;
    QGridLayout* m_layout;
    QWidget* m_renderer;
    CustomScrollBar* m_verticalBar;
    CustomScrollBar* m_horizontalBar;
    bool m_multiVoiceEdition = false;
};
