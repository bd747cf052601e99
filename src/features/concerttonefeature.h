#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QMetaObject>

class QAction;

// Switches the attached view's score between concert tone and transposed notation through the
// checkable "Concert Tone" action, which shows the score's state. GUI thread only.
class ConcertToneFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit ConcertToneFeature(const FeatureServices& services);
    ~ConcertToneFeature() override;

public slots:
    void concertToneTriggred(bool on);

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    void setEnabled(bool on) override;

private:
    QAction* m_action = nullptr;
    QMetaObject::Connection m_triggered;
};
