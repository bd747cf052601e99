/*
 * Moves a view's settings between a score container and the running view. Reading parses the
 * entries through ViewContainerEntries, then applies the result in two places: ScoreViewSettings
 * changes the score views, and this view's own slots change the zoom, the display mode and the
 * shown view. Writing goes the other way: the configurations are built from the live view and
 * score and handed over together with the stylesheet. The score views must exist before reading,
 * since their group counts tell the parser how much visibility data belongs to each view.
 */
#include "document/documentview.h"

#include "document/document.h"
#include "document/documenthost.h"
#include "document/scoreviewsettings.h"
#include "document/viewcontainerentries.h"
#include "kv/core.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "renderer/interfaces/kvrendererstylesheet.h"

#include <QCoreApplication>

QStringList DocumentView::musicFontFolders(const DocumentHost* host)
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/Data/Fonts"),
            host ? host->userDataFolder() : QString()};
}

std::unique_ptr<KVRendererStylesheet>
DocumentView::loadStylesheet(filesystem::FileSystem* container, const DocumentHost* host)
{
    if (!container)
        return nullptr;
    return ViewContainerEntries::readStylesheet(*container, musicFontFolders(host));
}

void DocumentView::readContainerEntries(filesystem::FileSystem* container)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!container || !score)
        return;
    kv::ScoreViewCollection& views = score->views();
    // The counts are taken from the views as they stand now, before the parts are applied, because
    // the stored visibility carries no lengths of its own.
    const ViewContainerSettings settings =
        ViewContainerEntries::readSettings(*container, ScoreViewSettings::groupCounts(views));
    if (settings.parts)
        ScoreViewSettings::applyParts(views, *settings.parts);
    // Each setting is optional: one that the container lacks or that was rejected while parsing
    // leaves the view's present value alone.
    if (settings.layout) {
        if (settings.layout->zoomIndex)
            zoomFactorIndexChanged(*settings.layout->zoomIndex);
        ScoreViewSettings::applyVisibility(views, *settings.layout);
    }
    if (settings.displayMode) {
        switch (*settings.displayMode) {
        case LayoutConfiguration::PageOneColumn:
            setPageMode();
            break;
        case LayoutConfiguration::PageTwoColumns:
            setPageModeTwoByColumn();
            break;
        case LayoutConfiguration::Parchment:
            setParchmentMode();
            break;
        case LayoutConfiguration::VerticalScreen:
            setVerticalScreenMode();
            break;
        case LayoutConfiguration::HorizontalScreen:
            setHorizontalScreenMode();
            break;
        default:
            break;
        }
    }
    // This comes last because a display mode may bring its own score view, depending on a
    // preference; the stored view must win over that choice.
    setDisplayedView(settings.shownView);
}

PartConfiguration DocumentView::partConfiguration() const
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    return score ? ScoreViewSettings::partConfiguration(score->views(), m_shownView)
                 : PartConfiguration{};
}

LayoutConfiguration DocumentView::layoutConfiguration() const
{
    LayoutConfiguration layout;
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score)
        return layout;
    layout.zoomIndex = m_zoomIndex;
    // The renderer's mode and its column count are folded into one byte. The column count matters
    // in page mode alone, where anything other than one column is stored as two columns.
    layout.displayMode =
        LayoutConfiguration::displayModeByte(displayMode(), pageColumnCount() == 1);
    layout.multiVoice = kv::Core::isMultiVoiceEdition();
    layout.visibility = ScoreViewSettings::visibility(score->views());
    layout.cursorTrack = score->cursor() ? score->cursor()->trackIndex() : 0;
    return layout;
}

bool DocumentView::writeContainerEntries(filesystem::FileSystem* container) const
{
    if (!container)
        return false;
    // Without a score there is nothing to describe but the stylesheet; the null pointers stand for
    // the two configurations.
    if (!m_document || !m_document->score())
        return ViewContainerEntries::write(*container, *m_stylesheet, nullptr, nullptr);
    const PartConfiguration parts = partConfiguration();
    const LayoutConfiguration layout = layoutConfiguration();
    return ViewContainerEntries::write(*container, *m_stylesheet, &parts, &layout);
}
