/*
 * Checks the panel around the rows: its height, dragging its upper edge, the reset buttons,
 * scrolling and the header's style sheet. The rows are simple TestRow objects, which the controler
 * gets through a row factory set before any document is shown. They write their clicks into one
 * list owned by the fixture, so a test can read the order in which the panel clicked them. The
 * sizes all rest on 21 pixels a row plus 56 for the rest of the panel.
 */
#include "playback/barsbag.h"
#include "playback/barsbagheader.h"
#include "playback/mixertestsupport.h"
#include "playback/tracksbag.h"
#include "playback/tracksbagfooter.h"
#include "playback/tracksbagheader.h"
#include "playback/trackscontroler.h"
#include "playback/tracksmainwidget.h"
#include "widgets/customscrollbar.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {

// A row with the three buttons the tool bar's resets click; records the clicks in track order.
class TestRow : public TracksPanelRow
{
public:
    TestRow(int track, QWidget* parent, std::vector<std::string>* clicks) : TracksPanelRow(parent)
    {
        // The buttons are plain members and also children of the row. That is sound because
        // members are destroyed before the QObject base deletes its children, and each button
        // leaves its parent as it goes.
        for (QPushButton* button : {&m_solo, &m_mute, &m_view}) {
            button->setParent(this);
            button->setCheckable(true);
        }
        const std::string number = std::to_string(track);
        // Copies the pointer to the list, not the list, so the list must outlive the row.
        connect(&m_solo, &QPushButton::clicked, this, [=] { clicks->push_back("solo" + number); });
        connect(&m_mute, &QPushButton::clicked, this, [=] { clicks->push_back("mute" + number); });
        connect(&m_view, &QPushButton::clicked, this, [=] { clicks->push_back("view" + number); });
    }
    QAbstractButton* soloButton() const override { return const_cast<QPushButton*>(&m_solo); }
    QAbstractButton* muteButton() const override { return const_cast<QPushButton*>(&m_mute); }
    QAbstractButton* viewButton() const override { return const_cast<QPushButton*>(&m_view); }

private:
    QPushButton m_solo;
    QPushButton m_mute;
    QPushButton m_view;
};

class TracksPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controler.setRowFactory(
            [this](int track, QWidget* parent) { return new TestRow(track, parent, &clicks); });
    }
    // Drops the rows while the click list and the view they depend on still exist.
    void TearDown() override { controler.setDocumentView(nullptr); }
    void show(int tracks)
    {
        view = mixertest::viewWithTracks(tracks);
        ASSERT_TRUE(view);
        controler.setDocumentView(view.get());
        view->document()->setModified(false);
    }
    TestRow* row(int track) const
    {
        return static_cast<TestRow*>(controler.tracksBag()->rows().at(track));
    }
    QWidget* header() const { return controler.tracksBag()->header(); }

    QWidget parent;
    TracksControler controler{&parent};
    std::unique_ptr<DocumentView> view;
    std::vector<std::string> clicks;
};

TEST_F(TracksPanelTest, PanelHeightFollowsTheVisibleRows)
{
    EXPECT_EQ(controler.panelHeight(), 56);
    EXPECT_EQ(controler.mainWidget()->height(), 56);
    EXPECT_FALSE(controler.tracksBag()->header()->resetSoloButton()->isEnabled());

    // A document seen for the first time shows all its tracks.
    show(3);
    EXPECT_EQ(controler.visibleTrackCount(), 3);
    EXPECT_EQ(controler.panelHeight(), 21 * 3 + 56);
    EXPECT_EQ(controler.mainWidget()->height(), 21 * 3 + 56);
    EXPECT_EQ(controler.tracksBag()->sizeHint().height(), 21 * 3 + 56);
    EXPECT_EQ(controler.tracksBag()->rows().size(), 3);
    EXPECT_TRUE(controler.tracksBag()->header()->resetSoloButton()->isEnabled());
    EXPECT_FALSE(view->document()->isModified());

    controler.setVisibleTrackCount(1);
    EXPECT_EQ(controler.mainWidget()->height(), 21 + 56);
    EXPECT_FALSE(view->document()->isModified()) << "the panel's height is no edit";
    // Asks for visibility relative to the parent, because the parent itself is never shown and
    // isVisible() would be false for both rows.
    EXPECT_TRUE(row(0)->isVisibleTo(&parent));
    EXPECT_FALSE(row(1)->isVisibleTo(&parent));

    // Leaving the document forgets its count: coming back shows every track again.
    controler.setDocumentView(nullptr);
    EXPECT_EQ(controler.panelHeight(), 56);
    EXPECT_TRUE(controler.tracksBag()->rows().isEmpty());
    EXPECT_EQ(view->document()->preferredTrackCount(), 0);
    controler.setDocumentView(view.get());
    EXPECT_EQ(controler.visibleTrackCount(), 3);
}

TEST_F(TracksPanelTest, HeaderDragAddsAndRemovesWholeRowsWithinLimits)
{
    show(5);
    const int top = header()->mapToGlobal(QPoint(0, 0)).y();
    auto drag = [&](QEvent::Type type, int y) { mixertest::mouse(header(), type, 50, y - top); };

    drag(QEvent::MouseButtonPress, 5);
    // Counted from the press at 5, this is 20 pixels, one short of a row.
    drag(QEvent::MouseMove, 25);
    EXPECT_EQ(controler.visibleTrackCount(), 5) << "less than a row";
    drag(QEvent::MouseMove, -30);
    EXPECT_EQ(controler.visibleTrackCount(), 5) << "already every track";
    EXPECT_FALSE(view->document()->isModified()) << "the same count";

    // The count follows the pointer's distance from the panel's bottom.
    drag(QEvent::MouseButtonPress, 5);
    // Now 26 - 5 = 21 pixels, exactly one row, so 5 rows become 4.
    drag(QEvent::MouseMove, 26);
    EXPECT_EQ(controler.visibleTrackCount(), 4);
    EXPECT_FALSE(view->document()->isModified()) << "the panel's height is no edit";
    drag(QEvent::MouseMove, 2000);
    EXPECT_EQ(controler.visibleTrackCount(), 1) << "never below one row";

    // Scrolled down with one row showing. Once all 5 rows fit there is nothing left to scroll, so
    // the first visible track has to return to 0.
    controler.setFirstVisibleTrack(3);
    drag(QEvent::MouseMove, -2000);
    EXPECT_EQ(controler.visibleTrackCount(), 5) << "never beyond the track count";
    EXPECT_EQ(controler.firstVisibleTrack(), 0);

    // The bar-number ruler drags the same way.
    mixertest::mouse(controler.barsBag()->ruler(), QEvent::MouseButtonPress, 50, 5);
    mixertest::mouse(controler.barsBag()->ruler(), QEvent::MouseMove, 50, 5 + 21 * 2);
    EXPECT_EQ(controler.visibleTrackCount(), 3);
}

TEST_F(TracksPanelTest, ResetsClickTheRowsInOrder)
{
    show(3);
    QSignalSpy spy(controler.tracksBag()->header(), &TracksBagHeader::resetSolo);
    controler.tracksBag()->header()->resetSoloButton()->click();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(clicks.empty()) << "nothing soloed";

    // In Qt setChecked() does not emit clicked, so the list stays empty while the rows are
    // prepared. Solo and mute are reset from on to off, but view from off to on, hence the false.
    for (int t : {0, 2}) {
        row(t)->soloButton()->setChecked(true);
        row(t)->muteButton()->setChecked(true);
        row(t)->viewButton()->setChecked(false);
    }
    EXPECT_TRUE(row(1)->viewButton()->isChecked()) << "a shown track's view button is checked";
    controler.tracksBag()->header()->resetSoloButton()->click();
    controler.tracksBag()->header()->resetMuteButton()->click();
    controler.tracksBag()->header()->resetViewButton()->click();
    // Each reset goes through the tracks in ascending order and skips row 1, which is already in
    // its default state.
    const std::vector<std::string> expected = {"solo0", "solo2", "mute0",
                                               "mute2", "view0", "view2"};
    EXPECT_EQ(clicks, expected);
    EXPECT_FALSE(row(0)->soloButton()->isChecked());
    EXPECT_TRUE(row(2)->viewButton()->isChecked());

    // Updating the buttons emits nothing.
    QSignalSpy any(controler.tracksBag()->header(), &TracksBagHeader::resetMute);
    controler.updateHeaderButtons();
    EXPECT_EQ(any.count(), 0);
}

TEST_F(TracksPanelTest, WheelScrollsOneRowPerNotchAndTheFooterIsBuiltOncePerWidth)
{
    show(6);
    controler.setVisibleTrackCount(2);
    QScrollBar* bar = controler.barsBag()->verticalScrollBar();
    // Two of six rows show, so four rows of 21 pixels are out of sight; the full 84 makes track 4
    // the first visible one.
    EXPECT_EQ(bar->maximum(), 4 * 21);
    bar->setValue(84);
    EXPECT_EQ(controler.firstVisibleTrack(), 4);
    // Qt counts 120 for one wheel notch, so 240 is two notches, and a positive value scrolls up:
    // two rows are 42 pixels, which leaves 42 and makes track 2 the first.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(controler.panel(), &wheel);
    EXPECT_EQ(bar->value(), 84 - 42);
    EXPECT_EQ(controler.firstVisibleTrack(), 2);
    EXPECT_TRUE(row(2)->isVisibleTo(&parent));
    EXPECT_FALSE(row(1)->isVisibleTo(&parent));

    TracksBagFooter* footer = controler.tracksBag()->footer();
    footer->repaint();
    footer->repaint();
    // Two repaints at one width may build the background once at most. Zero is accepted too, as Qt
    // does not paint a widget that is not visible.
    EXPECT_LE(footer->backgroundBuilds(), 1);
}

TEST(TracksBagHeaderStyle, ButtonsCarryTheirThreePictures)
{
    // A static function, so no fixture is needed. The checks compare exact text, including the
    // four spaces after the brace, and expect width before height.
    const QString sheet = TracksBagHeader::buttonStyleSheet(
        QStringLiteral("n.png"), QStringLiteral("o.png"), QStringLiteral("p.png"), 15, 14);
    EXPECT_TRUE(sheet.contains(QStringLiteral("url(n.png)")));
    EXPECT_TRUE(
        sheet.contains(QStringLiteral("QPushButton:hover {    background-image: url(o.png)")));
    EXPECT_TRUE(
        sheet.contains(QStringLiteral("QPushButton:pressed {    background-image: url(p.png)")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("width:15;height:14;")));
}

} // namespace
