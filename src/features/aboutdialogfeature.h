#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QPointer>

#include <QDialog>
struct AboutDialogForm;

// The about box: version, build date, credits and the partners' links, shown on the window's
// "actionHelpAbout". GUI thread only.
class AboutDialogFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit AboutDialogFeature(const FeatureServices& services);
    ~AboutDialogFeature() override;

    // "1.0.1 r11205".
    static QString versionNumber();
    // The build date in local time: "dd/MM/yyyy" when lang begins with "fr", else "MM/dd/yyyy".
    static QString buildDate(const QString& lang);

    // The box while showAboutDialog() runs, else null (for tests).
    QDialog* dialog() const { return m_dialog; }
    AboutDialogForm* form() const { return m_form; }

public slots:
    void showAboutDialog();
    void openKorvalinWWW();
    void openDevirozoWWW();
    void openSamplePartnerWWW();
    void openQtWWW();

private:
    QPointer<QDialog> m_dialog;
    AboutDialogForm* m_form = nullptr;
};
