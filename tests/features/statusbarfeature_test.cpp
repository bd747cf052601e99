/*
 * Drives the status bar's cells without a started main window: a feature built from empty services
 * gets its update calls straight from the tests, which then read back the text, layout and icon of
 * each cell. The single cell and the bar widget are then tested alone, with sent double clicks and
 * with window state changes. The sound engine is one shared instance for the whole process, so the
 * test that switches its output to MIDI has to put the earlier state back before it ends.
 */
#include "features/statusbarfeature.h"

#include "audio/midioutbackend.h"
#include "features/statusbaritem.h"
#include "widgets/customstatusbar.h"
#include "wyn/soundengine.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSizeGrip>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Cell = StatusBarFeature::Cell;

TEST(StatusBarFeature, CellTexts)
{
    // No bar is passed here, yet item() still has to return every cell, since the checks read the
    // texts through it.
    StatusBarFeature feature{FeatureServices{}};
    struct Case
    {
        std::function<void(StatusBarFeature&)> update;
        Cell cell;
        const char* text;
    };
    const Case cases[] = {
        {[](auto& f) { f.updatePlayingTimeProgression(1, 5.9f, 3, 42.0f); }, Cell::PlayingTime,
         "1'05/3'42"},
        {[](auto& f) { f.updatePlayingTimeProgression(12, 59.99f, 100, 0); }, Cell::PlayingTime,
         "12'59/100'00"},
        {[](auto& f) { f.updateWynLoad(7); }, Cell::LoadText, "  7%"},
        {[](auto& f) { f.updateWynLoad(100); }, Cell::LoadText, "100%"},
        {[](auto& f) { f.updateWynLoad(1234); }, Cell::LoadText, "1234%"},
        {[](auto& f) { f.updateTempo(120, 1, 1, 1); }, Cell::Tempo, "Tempo : e = 240"},
        {[](auto& f) { f.updateTempo(120, 2, 1, 1); }, Cell::Tempo, "Tempo : q = 120"},
        {[](auto& f) { f.updateTempo(120, 3, 1, 1); }, Cell::Tempo, "Tempo : q. = 80"},
        {[](auto& f) { f.updateTempo(120, 3, 0.5f, 1); }, Cell::Tempo, "Tempo : q. = 40"},
        {[](auto& f) { f.updateTempo(120, 4, 1, 1); }, Cell::Tempo, "Tempo : h = 60"},
        {[](auto& f) { f.updateTempo(120, 5, 1, 1); }, Cell::Tempo, "Tempo : h. = 40"},
        // Both factors multiply; the value is truncated, not rounded.
        {[](auto& f) { f.updateTempo(100, 2, 1.5f, 1.3f); }, Cell::Tempo, "Tempo : q = 195"},
        {[](auto& f) { f.updateTempo(99, 3, 1, 1); }, Cell::Tempo, "Tempo : q. = 66"},
        {[](auto& f) { f.updateTempo(120, 9, 1, 1); }, Cell::Tempo, "Tempo : ??120"},
        {[](auto& f) { f.updateBarNumber(1, 12); }, Cell::BarNumber, "Bar 001 : 012"},
        {[](auto& f) { f.updateBarNumber(7, 120); }, Cell::BarNumber, "Bar 007 : 120"},
        {[](auto& f) { f.updateBarNumber(1000, 1200); }, Cell::BarNumber, "Bar 1000 : 1200"},
        {[](auto& f) { f.setPageNumber(2, 15); }, Cell::Page, "Page 2/15"},
        {[](auto& f) { f.updateBarCompleteness(4, 3); }, Cell::BarCompleteness, " 4:3  "},
        {[](auto& f) { f.updateBarCompleteness(2.5f, 4); }, Cell::BarCompleteness, "2.5:4  "},
    };
    for (const Case& c : cases) {
        // The rows share one feature, so an update has to replace the whole text of its cell,
        // whatever the row before left there.
        c.update(feature);
        EXPECT_EQ(feature.item(c.cell)->text(), QString::fromLatin1(c.text)) << c.text;
    }

    // The reset runs after the table, when most of the cells hold other values, so texts left over
    // from the updates would be noticed.
    feature.resetItems();
    const std::pair<Cell, const char*> neutral[] = {
        {Cell::Page, "Page 0/0"},
        {Cell::TrackName, "-"},
        {Cell::BarNumber, "Bar 000 : 000"},
        {Cell::BarCompleteness, " 0:0  "},
        {Cell::PlayingTime, "0'00/0'00"},
        {Cell::NoteName, "-"},
        {Cell::Tempo, "Tempo : q = 0"},
        {Cell::LoadText, "  0%"},
        {Cell::Title, ""},
    };
    for (const auto& [cell, text] : neutral)
        EXPECT_EQ(feature.item(cell)->text(), QString::fromLatin1(text)) << text;
}

TEST(StatusBarFeature, CellsStandInTheBarWithTheirSeparators)
{
    // The window owns the bar as its child. It is declared before the feature, so the feature is
    // destroyed while the bar and its cells still exist.
    QWidget window;
    auto* bar = new CustomStatusBar(&window);
    StatusBarFeature feature(FeatureServices{}, bar);
    auto* layout = qobject_cast<QHBoxLayout*>(bar->layout());
    ASSERT_TRUE(layout);

    // Cells left to right, each followed by its separator except the load icon and the title;
    // then the spacer and the size grip.
    const struct
    {
        Cell cell;
        int width;
        bool separator;
    } expected[] = {
        {Cell::Page, 100, true},        {Cell::TrackName, 100, true},
        {Cell::BarNumber, 100, true},   {Cell::BarCompleteness, 80, true},
        {Cell::PlayingTime, 100, true}, {Cell::NoteName, 55, true},
        {Cell::Tempo, 100, true},       {Cell::LoadIcon, 40, false},
        {Cell::LoadText, 40, true},     {Cell::Title, 40, false},
    };
    // Moves on by one with each layout item checked, so a missing or additional item shifts all
    // later comparisons.
    int index = 0;
    for (const auto& e : expected) {
        StatusBarItem* cell = feature.item(e.cell);
        EXPECT_EQ(layout->itemAt(index++)->widget(), cell) << e.cell;
        EXPECT_EQ(cell->sizeHint(), QSize(e.width, 20)) << e.cell;
        if (e.separator)
            EXPECT_EQ(layout->itemAt(index++)->widget(), cell->separator()) << e.cell;
        else
            EXPECT_EQ(cell->separator(), nullptr) << e.cell;
    }
    EXPECT_TRUE(layout->itemAt(index++)->spacerItem());
    EXPECT_EQ(layout->itemAt(index++)->widget(), bar->sizeGrip());
    // Ten cells, eight separators, the spacer and the grip make 20; a larger count would mean
    // something stands behind the grip.
    EXPECT_EQ(index, layout->count());

    // isVisible() is true only when the parents are shown too, so the window has to come first.
    window.show();
    feature.showItems();
    for (StatusBarItem* cell : {feature.item(Cell::Tempo), feature.item(Cell::LoadText)}) {
        EXPECT_TRUE(cell->isVisible());
        EXPECT_TRUE(cell->separator()->isVisible());
    }
    // The window's load action is missing here: the load cells show.
    feature.actionTriggered(false);
    // The icon cell has no separator of its own; the one behind the load text closes the pair and
    // has to vanish with it.
    EXPECT_FALSE(feature.item(Cell::LoadIcon)->isVisible());
    EXPECT_FALSE(feature.item(Cell::LoadText)->separator()->isVisible());
    feature.hideItems();
    EXPECT_FALSE(feature.item(Cell::Page)->isVisible());
    EXPECT_FALSE(feature.item(Cell::Page)->separator()->isVisible());
    EXPECT_TRUE(bar->isVisible());
}

// The load icon's picture, to compare with the images.
QImage iconImage(const QIcon& icon)
{
    // QIcon has no comparison, so both icons are drawn at the button's size and compared as
    // pixels.
    return icon.pixmap(QSize(37, 9)).toImage();
}

TEST(StatusBarFeature, TheLoadIconFollowsTheOutputOnTheNextLoadUpdate)
{
    const QIcon engineIcon(QStringLiteral(":/icons/kv6/status_bar/statusbar_wyn.png"));
    const QIcon midiIcon(QStringLiteral(":/icons/kv6/status_bar/statusbar_midi.png"));
    // If the images failed to load, both would be empty and equal, and the later comparisons would
    // prove nothing.
    ASSERT_NE(iconImage(engineIcon), iconImage(midiIcon));

    // The first update, made by the constructor, sets the icon.
    StatusBarFeature feature{FeatureServices{}};
    QPushButton* icon = feature.item(Cell::LoadIcon)->iconButton();
    EXPECT_EQ(icon->size(), QSize(37, 9));
    EXPECT_EQ(iconImage(icon->icon()), iconImage(engineIcon));

    MidiOutBackend midi;
    wyn::SoundEngine& engine = wyn::SoundEngine::getInstance();
    // Kept because `midi` is a local object: the engine must not hold its address once the test
    // returns.
    MidiOutBackend* previous = engine.midiBackend();
    engine.setMidiCore(&midi);
    engine.setMidiMode(true);
    // Changing the mode does not touch the icon by itself; only the next updateWynLoad() looks at
    // the output again.
    EXPECT_EQ(iconImage(icon->icon()), iconImage(engineIcon));
    feature.updateWynLoad(3);
    EXPECT_EQ(iconImage(icon->icon()), iconImage(midiIcon));
    engine.setMidiMode(false);
    feature.updateWynLoad(3);
    EXPECT_EQ(iconImage(icon->icon()), iconImage(engineIcon));
    engine.setMidiCore(previous);
}

TEST(StatusBarItem, SizeTextAndDoubleClicks)
{
    // The hint is ten pixels more than the given width, 90 + 10 = 100, and a longer text does not
    // stretch it.
    StatusBarItem item(nullptr, QString(), 90, 20);
    item.setText(QStringLiteral("a text much wider than the ninety pixels of the cell"));
    EXPECT_EQ(item.sizeHint(), QSize(100, 20));

    QSignalSpy clicked(&item, &StatusBarItem::onDoubleClick);
    item.setIcon(QIcon(QStringLiteral(":/icons/kv6/status_bar/statusbar_green.png")));
    item.show();
    const QPointF at(2, 2);
    // Sent straight to the button, the event skips the search for the widget under the mouse.
    // Delivery is immediate, so the spy can be read on the next line. One click must give one
    // signal, even if the button hands the event on to its cell.
    QMouseEvent onIcon(QEvent::MouseButtonDblClick, at, at, at, Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(item.iconButton(), &onIcon);
    EXPECT_EQ(clicked.size(), 1);
    QMouseEvent onCell(QEvent::MouseButtonDblClick, at, at, at, Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &onCell);
    EXPECT_EQ(clicked.size(), 2);

    // The separator follows the cell.
    QWidget separator;
    item.setSeparator(&separator);
    item.hideWithSeparator();
    EXPECT_TRUE(separator.isHidden());
    item.showWithSeparator();
    EXPECT_FALSE(separator.isHidden());
}

// Counts the state changes that reach the window itself.
class StateWatchingWindow : public QWidget
{
public:
    int stateChanges = 0;

protected:
    void changeEvent(QEvent* event) override
    {
        // Event filters on the window run before this handler, so a filter that kept the event for
        // itself would leave the count too low.
        if (event->type() == QEvent::WindowStateChange)
            ++stateChanges;
        QWidget::changeEvent(event);
    }
};

TEST(CustomStatusBar, TheGripHidesOnAMaximizedWindow)
{
    StateWatchingWindow window;
    auto* bar = new CustomStatusBar(&window);
    window.show();
    EXPECT_EQ(bar->sizeHint(), QSize(window.width(), 20));
    window.showMaximized();
    // Lets pending state and layout events arrive before the grip is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->sizeGrip()->isHidden());
    window.showNormal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->sizeGrip()->isHidden());
    // The bar watches the window's state without taking the change from it.
    EXPECT_EQ(window.stateChanges, 2);
}

} // namespace
