#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include "online/libraryhost.h"

#include <QPointer>
#include <QWidget>

class PlenoraView;

// The online library panel: its page in the main window, and the program's side of the library
// view (documents, the loader, the audio output and the pages' requests).
class PlenoraFeature : public KillerFeature, public LibraryHost
{
    Q_OBJECT
public:
    PlenoraFeature();
    ~PlenoraFeature() override;

    // True: selects no document tab and makes the library page the window's current page.
    // False: makes the documents page current again and stops a preview.
    void setPlnViewVisible(bool visible);
    // The library page, made when it is first shown: the library view, or a notice when the
    // web engine cannot run in this process (shared OpenGL contexts were not asked for before
    // the application object was made).
    QWidget* libraryPage() const { return m_page; }
    // The library view, null until the page is made or when the notice stands in for it.
    PlenoraView* libraryView() const;
    // Hands the score id of a library link to the library view, which opens that score's page:
    // weblinkOpened tells of it, and the id is kept for a view made later.
    void openWeblink(const QString& id);
    QString lastWeblink() const { return m_lastWeblink; }
    // The pages' request to open a library score: the view fetches it (or shows its tab).
    bool openLibraryScore(int id) override;

    // LibraryHost.
    QList<Document*> openDocuments() const override;
    void showDocumentTab(int index) override;
    Document* loadLibraryScore(filesystem::FileHandle* file, int resourceId) override;
    AudioLayer* audioOutput() const override;
    void setLibraryPageVisible(bool visible) override { setPlnViewVisible(visible); }
    void launchUpdater() override;

signals:
    void weblinkOpened(const QString& id);

private:
    void makePage();

    QPointer<QWidget> m_page;
    QPointer<PlenoraView> m_view;
    QString m_lastWeblink;
};
