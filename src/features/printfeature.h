#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QPointer>

#include <memory>

class QAction;
class QPrinter;

// Prints the active score and shows its print preview through the window's print, print
// preview and page set-up actions. The pages are the document view's. GUI thread only; both
// dialogs run modally.
class PrintFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit PrintFeature(const FeatureServices& services);
    ~PrintFeature() override;

    // A printer for the attached view's score: high resolution, the score's paper and
    // orientation, pages 1 to the number of pages laid out. Null without a view.
    std::unique_ptr<QPrinter> makePrinter() const;

public slots:
    // The paper is the score's: there is nothing to set up here.
    void pageSetup();
    // Shows the pages in a print preview dialog.
    void preview();
    // Asks for the printer and its options, then prints in grey at 1200 dots per inch. The
    // score cursor is where it was before, whatever the answer.
    void print();

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void setEnabled(bool on) override;

private:
    QPointer<QAction> m_printAction;
    QPointer<QAction> m_previewAction;
    QPointer<QAction> m_pageSetupAction;
};
