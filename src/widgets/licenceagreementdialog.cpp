/*
 * Shows the licence text in a modal dialog and turns the user's click into a yes or no. The
 * constructor builds and names the widgets, connects the button slots by those names and then
 * loads the text for the system's locale. showAndExec() blocks until a slot accepts or rejects the
 * dialog, and reports whether it was accepted.
 */
#include "widgets/licenceagreementdialog.h"

#include "resources/pages/pageresources.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The whole licence text, or nothing when the resource cannot be read.
QString readLicence(const QString& languageCode)
{
    QFile file(PageResources::licencePath(languageCode));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

LicenceAgreementDialog::LicenceAgreementDialog(QWidget* parent, bool readOnly) : QDialog(parent)
{
    setObjectName(QStringLiteral("LicenceAgreement"));
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    resize(624, 666);
    setWindowTitle(tr("Licence Agreement"));

    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    // The dialog is held at its layout's size hint, so the user cannot resize it and the text's
    // minimum size largely decides how big it is.
    vertical->setSizeConstraint(QLayout::SetFixedSize);

    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("licenceText"));
    m_text->setReadOnly(true);
    m_text->setMinimumSize(600, 600);
    vertical->addWidget(m_text);

    auto* horizontal = new QHBoxLayout();
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSizeConstraint(QLayout::SetFixedSize);
    // This spacer and its twin after the buttons share the spare width, which keeps the buttons
    // centred.
    horizontal->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_agree = new QPushButton(tr("Agree"), this);
    m_agree->setObjectName(QStringLiteral("agreeButton"));
    horizontal->addWidget(m_agree);
    m_disagree = new QPushButton(tr("Disagree"), this);
    m_disagree->setObjectName(QStringLiteral("disagreeButton"));
    horizontal->addWidget(m_disagree);
    horizontal->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addLayout(horizontal);

    // Tab goes from Disagree to Agree and then to the text.
    setTabOrder(m_disagree, m_agree);
    setTabOrder(m_agree, m_text);
    // Matches on_agreeButton_clicked and on_disagreeButton_clicked to children by object name, so
    // it must run after both buttons exist and are named. Renaming a button or its slot on one
    // side alone still compiles, but the click then does nothing.
    QMetaObject::connectSlotsByName(this);

    m_text->setPlainText(readLicence(languageCode(QLocale::system().name())));
    // Escape or closing the window still rejects a read-only dialog, so showAndExec() can return
    // false there too.
    m_disagree->setEnabled(!readOnly);
}

bool LicenceAgreementDialog::showAndExec()
{
    show();
    activateWindow();
    raise();
    return exec() == QDialog::Accepted;
}

QString LicenceAgreementDialog::languageCode(const QString& localeName)
{
    // The underscore is part of the match: "fr_CA" gives "fr", but a bare "fr" gives "en", as does
    // "C".
    if (localeName.startsWith(QLatin1String("fr_")))
        return QStringLiteral("fr");
    if (localeName.startsWith(QLatin1String("de_")))
        return QStringLiteral("de");
    return QStringLiteral("en");
}

void LicenceAgreementDialog::on_agreeButton_clicked()
{
    accept();
}

void LicenceAgreementDialog::on_disagreeButton_clicked()
{
    // Ends the dialog with the same result as closing it without a choice.
    reject();
}
