#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

// The library page's view as the rest of the program sees it: the library's web pages in the
// main window. The web engine behind it lives in a module of its own that is loaded only when
// the first view is made (LibraryViewLoader), so that the program starts without it; this
// interface is all that the window's code needs of the view. GUI thread only.
class LibraryPane : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~LibraryPane() override;

    // The address of the page shown ("data" while the view shows a page of its own, such as
    // its loading notice or an error page).
    virtual QUrl pageUrl() const = 0;
    // Shows the library's page of the score `id` (digits only; anything else is ignored).
    virtual void openScorePage(const QString& id) = 0;
    // Opens the library score `id`: makes its tab current when it is open already, otherwise
    // fetches it and opens it. True when it was open or its fetch is started; false for an id
    // that is not positive, and when the limit of open documents refuses it (the host tells the
    // user). scoreFetchFinished tells the outcome.
    virtual bool fetchLibraryScore(int id) = 0;

signals:
    void loadStarted();
    void loadProgress(int percent);
    void loadFinished(bool ok);
    // A fetch ended: the score opened in a tab (or was open already), or not.
    void scoreFetchFinished(int id, bool opened);
    // A fetch waiting behind another was dropped: the limit of open documents was reached
    // meanwhile, and the host has told the user.
    void scoreFetchRefused(int id);

public slots:
    // The library's search page for `text`; an empty text does nothing.
    virtual void goSearch(const QString& text) = 0;
    // Loads the page shown again when it is the library's, else the library's home page.
    virtual void reload() = 0;
    // Stops the audio preview `id`; a null id stands for the preview loading or playing.
    virtual void audioPreviewStop(const QString& id) = 0;
};
