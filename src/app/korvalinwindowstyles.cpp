// The music font and ".style" files applied to every open view.
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "app/xmlstyle.h"
#include "document/documentview.h"
#include "document/musicfontpath.h"
#include "filesystem/filesystemunion.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "os/tracelog.h"
#include "renderer/kvrenderer.h"
#include "utils/properties/register.h"
#include "widgets/messagepresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <cstdio>

namespace {

// The fonts folder named in the property register as an absolute path, empty when the
// register has none.
QString fontsFolder()
{
    std::string folder;
    if (!utils::properties::_Register::getInstance().readString("/filesystem/data/fonts", folder) ||
        folder.empty())
        return {};
    // A relative folder is resolved against the current working directory, and "." and ".." parts
    // are removed: "/data/x/../fonts" becomes "/data/fonts".
    return QDir::cleanPath(QDir(QString::fromStdString(folder)).absolutePath());
}

void printLine(const QString& line)
{
    // fputs() writes the text as it is, so a percent sign in a message is not read as a format.
    // The flush makes the line appear at once even when the output is buffered.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

// The work runs even when there is no active renderer. It is called before this method returns, so
// it may capture the caller's locals by reference.
void KorvalinWindow::withActiveRendererDisabled(const std::function<void()>& work)
{
    // Pending events run while the renderer is off: the view may close meanwhile.
    QPointer<KVRenderer> active = m_activeView ? m_activeView->renderer() : nullptr;
    if (active)
        active->setEnabled(false);
    QCoreApplication::processEvents();
    work();
    if (!active)
        return;
    active->setEnabled(true);
    QCoreApplication::processEvents();
    // The second round of events can also destroy the renderer, so the pointer is tested again
    // before it takes the focus.
    if (active)
        active->setFocus(Qt::OtherFocusReason);
}

void KorvalinWindow::loadSVGFont()
{
    const QString path = messages().openFileName(
        {this, tr("Select font file"), QString(), tr("SVG file (*.svg)"), nullptr, {}});
    // An empty path means the dialog was cancelled; the current font stays.
    if (path.isEmpty())
        return;
    // The chosen file is registered with MusicFontPath before it becomes the font path. That path
    // belongs to the class, so the open views are then told to reload.
    MusicFontPath::allowFile(path);
    DocumentView::setMusicFontPath(path);
    reloadSVGFont();
}

void KorvalinWindow::reloadSVGFont()
{
    withActiveRendererDisabled([this] {
        // The list is copied inside the work, after the pending events have run, so views they
        // closed are not in it, and a change to m_views during the loop doesn't disturb the
        // iteration.
        const QVector<DocumentView*> views = m_views;
        for (DocumentView* view : views)
            view->reloadSVGFont();
    });
}

// The text of the triggering action is the style name, so this works only as a slot of a QAction.
void KorvalinWindow::loadStyle()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    loadStyle(action->text(), m_app ? m_app->fileSystem() : nullptr);
}

// Returns true only when the style was read and applied; on any failure the open views keep their
// look. The name "Jazz" opens "Styles/Jazz.style".
bool KorvalinWindow::loadStyle(const QString& name, filesystem::FileSystem* files)
{
    // The name becomes part of a path, so anything but a plain file name is refused before the
    // file system is asked.
    if (!XmlStyle::isPlainFileName(name)) {
        qWarning("KorvalinWindow: \"%s\" is not the name of a style.", qUtf8Printable(name));
        return false;
    }
    filesystem::FileHandle* handle = nullptr;
    if (!files ||
        !files->open(QStringLiteral("Styles/") + name + QStringLiteral(".style"), &handle,
                     filesystem::FileSystem::Read) ||
        !handle)
        return false;
    qCDebug(plenoraTrace).noquote() << "loading" << name;
    QString error;
    const std::unique_ptr<XmlStyle> style = XmlStyle::read(handle, fontsFolder(), &error);
    // Closed before the result is tested, so that a style that fails to parse releases its handle
    // too.
    files->close(handle);
    if (!style) {
        printLine(error);
        return false;
    }
    applyStyle(*style);
    return true;
}

void KorvalinWindow::applyStyle(const XmlStyle& style)
{
    // A style without a font leaves the current one in place. The path is set before the views
    // receive their stylesheet.
    if (!style.musicFontPath().isEmpty())
        DocumentView::setMusicFontPath(style.musicFontPath());
    withActiveRendererDisabled([this, &style] {
        const QVector<DocumentView*> views = m_views;
        for (DocumentView* view : views) {
            view->setStylesheet(style.stylesheet());
            const kv::ScoreView* scoreView = view->activeScoreView();
            kv::Score* score = scoreView ? scoreView->parentScore() : nullptr;
            // A view without a score still gets the stylesheet; only the header and footer texts
            // are skipped.
            if (!score)
                continue;
            for (int kind : {XmlStyle::FirstHeader, XmlStyle::FirstFooter, XmlStyle::Header,
                             XmlStyle::Footer}) {
                const std::string& text = style.templateText(kind);
                // An empty template means that the style says nothing about this part, so the
                // score keeps its own text.
                if (!text.empty())
                    score->setHeaderAndFooter(kind, text);
            }
        }
    });
}
