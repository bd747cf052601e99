#pragma once

#include <QObject>

class DocumentView;
class KorvalinWindow;
class QWidget;

// Controller of the tracks panel below the score: owns the panel's main widget, which the main
// window places in its frame. The panel's track rows and bar overview come with the mixer; for
// now the panel is an empty strip that follows the active view.
class TracksControler : public QObject
{
    Q_OBJECT
public:
    explicit TracksControler(KorvalinWindow* window);
    ~TracksControler() override;

    // The panel's widget; the window adds it to its layout, which then owns it.
    QWidget* mainWidget() const { return m_mainWidget; }
    void show();
    void hide();
    // True when the main widget is not hidden.
    bool isVisible() const;

    DocumentView* documentView() const { return m_view; }
    int currentBar() const { return m_currentBar; }
    // Moves the bar overview to the playing bar.
    void setCurrentBar(int bar);

public slots:
    void setDocumentView(DocumentView* view);

private:
    KorvalinWindow* m_window;
    QWidget* m_mainWidget;
    DocumentView* m_view = nullptr;
    int m_currentBar = -1;
};
