#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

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

private:
    QPointer<QWidget> m_page;
};
