/*
 * Shows a modal about box when the window's help action is triggered, and opens web pages from the
 * buttons in it. The dialog and its form live on the stack of showAboutDialog(), and two members
 * point at them while the nested event loop runs. The version text and build date are formatted
 * from constants and put into the form's label before the box appears.
 */
#include "features/aboutdialogfeature.h"
#include "os/tracelog.h"

#include "featurekit/korvalinwindowform.h"
#include "features/aboutdialogform.h"
#include "os/usersettings.h"

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

constexpr int Major = 1;
constexpr int Minor = 0;
constexpr int Patch = 1;
constexpr int Revision = 11205;
// 25 June 2012, 08:22:51 UTC.
constexpr qint64 BuildInstant = 1340612571;

void openAddress(const char* address)
{
    QDesktopServices::openUrl(QUrl(QLatin1String(address)));
}

} // namespace

AboutDialogFeature::AboutDialogFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
    if (QAction* action = windowAction(&Ui::KorvalinWindow::actionHelpAbout))
        connect(action, &QAction::triggered, this, &AboutDialogFeature::showAboutDialog);
}

AboutDialogFeature::~AboutDialogFeature() = default;

QString AboutDialogFeature::versionNumber()
{
    return QStringLiteral("%1.%2.%3 r%4").arg(Major).arg(Minor).arg(Patch).arg(Revision);
}

// Only the first two characters of lang count: "fr_CA" puts the day first, "en_GB" the month. The
// conversion to local time can move the date by a day in zones far from UTC.
QString AboutDialogFeature::buildDate(const QString& lang)
{
    const QString format = lang.left(2) == QLatin1String("fr") ? QStringLiteral("dd/MM/yyyy")
                                                               : QStringLiteral("MM/dd/yyyy");
    return QDateTime::fromSecsSinceEpoch(BuildInstant).toLocalTime().toString(format);
}

void AboutDialogFeature::showAboutDialog()
{
    // The event loop inside exec() can deliver the action again, and a non-null m_dialog then
    // stops a second box.
    if (m_dialog)
        return;
    qCDebug(plenoraTrace, "AboutDialogFeature::showAboutDialog");
    std::fflush(stdout);

    QDialog dialog(qobject_cast<QWidget*>(parent()), Qt::FramelessWindowHint);
    AboutDialogForm form;
    form.setupUi(&dialog);
    // This guarded pointer clears itself when the stack dialog is destroyed. The plain m_form does
    // not, so it is reset by hand after exec().
    m_dialog = &dialog;
    m_form = &form;

    QString lang = userSettings().value(QStringLiteral("lang")).toString();
    if (!isPlainLanguageTag(lang))
        lang = QLocale::system().name();
    // The label's text still holds the %1 and %2 that setupUi() gave it, so setupUi() has to run
    // first.
    form.dateAndNumberVersion->setText(
        form.dateAndNumberVersion->text().arg(versionNumber(), buildDate(lang)));

    connect(form.closeBtn, &QPushButton::pressed, &dialog, &QDialog::accept);
    connect(form.korvalinLink, &QPushButton::pressed, this, &AboutDialogFeature::openKorvalinWWW);
    connect(form.samplePartnerLink, &QPushButton::pressed, this,
            &AboutDialogFeature::openSamplePartnerWWW);
    connect(form.qtLink, &QPushButton::pressed, this, &AboutDialogFeature::openQtWWW);
    connect(form.devirozoLink, &QPushButton::pressed, this, &AboutDialogFeature::openDevirozoWWW);

    dialog.exec();
    m_form = nullptr;
}

void AboutDialogFeature::openKorvalinWWW()
{
    openAddress("https://www.plenora.example");
}

void AboutDialogFeature::openDevirozoWWW()
{
    openAddress("https://www.devirozo.example");
}

void AboutDialogFeature::openSamplePartnerWWW()
{
    openAddress("https://www.samples.example");
}

void AboutDialogFeature::openQtWWW()
{
    openAddress("https://www.qt.io");
}
