// The window's command slots and the file-dialog helpers.
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "app/korvalinwindowform.h"
#include "document/document.h"
#include "document/documentnaming.h"
#include "document/documentview.h"
#include "renderer/kvrendererstylesheet.h"
#include "widgets/licenceagreementdialog.h"
#include "widgets/messagepresenter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

void KorvalinWindow::openHelp()
{
    const QString language =
        helpLanguage(Korvalin::instance() ? Korvalin::instance()->language() : QString());
    // The manual is installed beside the program, one folder per language.
    const QFileInfo page(QStringLiteral("Data/Help/%1/index.html").arg(language));
    if (page.isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(page.absoluteFilePath())))
        return;
    MessagePresenter::information(this, tr("Help"),
                                  tr("The manual is not available in this version."));
}

QString KorvalinWindow::helpLanguage(const QString& languageCode)
{
    const QString language = languageCode.left(2);
    if (language == QLatin1String("fr") || language == QLatin1String("en") ||
        language == QLatin1String("de"))
        return language;
    return QStringLiteral("en");
}

void KorvalinWindow::loadTranslation()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString code = action->objectName().right(5);
    QSettings().setValue(QStringLiteral("lang"), code);
    MessagePresenter::information(nullptr, tr("Warning"),
                                  tr("Please restart Korvalin to use this translation."));
}

void KorvalinWindow::enableSmoothScrolling(bool on)
{
    DocumentView::setSmoothScrolling(on);
    QSettings().setValue(QStringLiteral("View/SmoothScrolling"), on);
}

void KorvalinWindow::associateToPlenoraWeblinks()
{
    if (Korvalin* app = Korvalin::instance())
        app->associateWeblinks(true);
}

void KorvalinWindow::setActionsEnabled(bool on)
{
    if (!m_ui)
        return;
    for (QAction* action :
         {m_ui->actionFileClose, m_ui->actionTrackInstrument, m_ui->actionMidiInputActive,
          m_ui->actionWindowNextTab, m_ui->actionWindowPreviousTab})
        action->setEnabled(on);
}

void KorvalinWindow::showLicenceAgreement()
{
    LicenceAgreementDialog dialog(this, true);
    dialog.showAndExec();
}

void KorvalinWindow::tabMoved(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_views.size() || to >= m_views.size())
        return;
    DocumentView* view = m_views.takeAt(to);
    m_views.insert(from, view);
}

void KorvalinWindow::mainSplitterMoved() {}

void KorvalinWindow::menuAboutToShow() {}

void KorvalinWindow::menuAboutToHide() {}

QString KorvalinWindow::openFileDialog(QWidget* parent, const QString& caption,
                                       const QString& directory, const QString& filter,
                                       QString* selectedFilter, QFileDialog::Options options)
{
    const QString start = QFile::exists(directory) ? directory : QString();
    return QFileDialog::getOpenFileName(parent, caption, start, filter, selectedFilter, options);
}

QString KorvalinWindow::saveFileDialog(QWidget* parent, const QString& caption,
                                       const QString& directory, const QString& filter,
                                       QString* selectedFilter, QFileDialog::Options options)
{
    return MessagePresenter::saveFileName(
        {parent, caption, directory, filter, selectedFilter, options});
}

QString KorvalinWindow::defaultSaveFileName(const Document* document, const QString& extension)
{
    return document ? ::defaultSaveFileName(*document, extension, openSaveDirectory()) : QString();
}

void KorvalinWindow::newDocument()
{
    auto document = std::make_unique<Document>();
    document->newDocument();
    const bool defaultStyle =
        QSettings()
            .value(QStringLiteral("Dialogs/Preferences/DefaultStyleWhenNewFileActivated"), false)
            .toBool();
    Korvalin* app = Korvalin::instance();
    const QString stylePath =
        defaultStyle && app ? app->defaultStyle() : QStringLiteral(":/styles/Classic Style.kvs");
    const std::unique_ptr<KVRendererStylesheet> style = KVRendererStylesheet::load(stylePath);
    DocumentView* view = addDocumentView(document.get(), style.get());
    if (!view)
        return;
    document.release(); // the view owns it now
    view->shouldUpdateDocumentName();
}

QString KorvalinWindow::openSaveDirectory()
{
    const QString fallback = QCoreApplication::applicationDirPath() + QDir::separator() +
                             QStringLiteral("KV6 Demo Files") + QDir::separator();
    return QSettings().value(QStringLiteral("Dialogs/OpenSaveFile/LastDir"), fallback).toString();
}

void KorvalinWindow::setOpenSaveDirectory(const QString& directory)
{
    QSettings().setValue(QStringLiteral("Dialogs/OpenSaveFile/LastDir"), directory);
}
