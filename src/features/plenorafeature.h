#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QPointer>
#include <QWidget>

// The online library panel toggle.
class PlenoraFeature : public KillerFeature
{
    Q_OBJECT
public:
    PlenoraFeature();
    ~PlenoraFeature() override;

    // True: selects no document tab and makes the library page the window's current page.
    // False: makes the documents page current again.
    void setPlnViewVisible(bool visible);
    QWidget* libraryPage() const { return m_page; }
    // Hands the score id of a library link to the library page, which opens that score's page:
    // weblinkOpened tells the page, and the id is kept for a page created later.
    void openWeblink(const QString& id);
    QString lastWeblink() const { return m_lastWeblink; }

signals:
    void weblinkOpened(const QString& id);

private:
    QPointer<QWidget> m_page;
    QString m_lastWeblink;
};
