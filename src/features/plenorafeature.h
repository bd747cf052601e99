#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include "online/libraryhost.h"
#include "widgets/libraryloadingpage.h"
#include "widgets/plenorahomebutton.h"
#include "widgets/plenorasearchwidget.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class LibraryPane;
class QAction;
class QStackedLayout;

// The online library panel: its page in the main window, the controls that go with it (the
// library's tab in the top bar, a square tab button and a search field), and the program's side
// of the library view (documents, the loader, the audio output and the pages' requests).
//
// The page follows the window's contexts: shown in LibraryShown, and kept while a score loads
// from it (Loading right after LibraryShown); hidden otherwise. It takes clicks while a score
// loads: a score opened from it meanwhile waits its turn behind that load. Ctrl+F12 cycles through
// five ways of showing the three controls (the second press is the first to change anything).
class PlenoraFeature : public KillerFeature, public LibraryHost
{
    Q_OBJECT
public:
    explicit PlenoraFeature(const FeatureServices& services);
    ~PlenoraFeature() override;

    // True: remembers the current document tab, selects none and makes the library page the
    // window's current page. False: makes the documents page current again and stops a preview.
    void setPlnViewVisible(bool visible);
    // The library page, made when it is first shown; a notice stands in for it when the program
    // has no library view (LibraryViewLoader). The page first shows its waiting state; the
    // library view, and with it the web engine, is made right after that state has been painted
    // once, so the window comes up without waiting for the engine. The waiting state goes when
    // the view has loaded a page of the library (or failed to), or gives way to the reason the
    // view could not be made.
    QWidget* libraryPage() const { return m_page; }
    // The library view, null until the page's waiting state has been painted, or when the
    // notice stands in for the page.
    LibraryPane* libraryView() const;
    // The waiting state of the library page; null once the view has loaded a page.
    LibraryLoadingPage* loadingPage() const { return m_loadingPage; }
    // Hands the score id of a library link to the library view, which opens that score's page:
    // weblinkOpened tells of it, and the id is kept for a view made later.
    void openWeblink(const QString& id);
    QString lastWeblink() const { return m_lastWeblink; }
    // The pages' request to open a library score: the view fetches it (or shows its tab).
    bool openLibraryScore(int id) override;

    PlenoraHomeButton* homeButton() const { return m_homeButton; }
    QPushButton* tabButton() const { return m_tabButton; }
    PlenoraSearchWidget* searchField() const { return m_searchField; }
    // The document tab that was current when the library page was last shown (-1: none).
    int rememberedTab() const { return m_rememberedTab; }
    bool isPageShown() const { return m_pageShown; }

    // LibraryHost.
    QList<Document*> openDocuments() const override;
    void showDocumentTab(int index) override;
    void loadLibraryScore(const QByteArray& file, int resourceId,
                          std::function<void(Document*)> opened) override;
    AudioLayer* audioOutput() const override;
    QString languageCode() const override;
    // The feature's own presenter (KillerFeature::messages).
    MessagePresenter& messages() const override;
    bool refusesAnotherDocument() override;
    void setLibraryPageVisible(bool visible) override { setPlnViewVisible(visible); }
    void launchUpdater() override;

signals:
    void weblinkOpened(const QString& id);

public slots:
    void UpdatePLNButton();
    // The tab or home button: checked shows the library, unchecked returns to the documents
    // and to the tab that was current before.
    void plnTabChecked(bool checked);
    void searchRequest(const QString& text);
    void swicthProtoMode();

protected:
    void contextChanged(int context) override;

private:
    void makePage();
    void makeLibraryView();
    void libraryViewLoaded(bool ok);

    QPointer<QWidget> m_page;
    QStackedLayout* m_pageLayout = nullptr;
    QPointer<LibraryLoadingPage> m_loadingPage;
    QPointer<LibraryPane> m_view;
    QString m_lastWeblink;
    QAction* m_modeAction = nullptr;
    QPointer<PlenoraHomeButton> m_homeButton;
    QPointer<QWidget> m_buttonHolder;
    QPointer<QPushButton> m_tabButton;
    QPointer<PlenoraSearchWidget> m_searchField;
    int m_rememberedTab = -1;
    bool m_pageShown = false;
    int m_previousContext = DocumentActive;
    // Step of the Ctrl+F12 cycle; 2 is the look after construction.
    int m_modeCounter = 2;
};
