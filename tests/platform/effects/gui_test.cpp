/*
 * Attaches QObject views to a Gui under names and checks which of them its broadcasts reach. The
 * views count the calls they receive, so the test can tell a single delivery from a double one and
 * show that a detached view hears nothing more.
 */
#include "effects/gui.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The moc include at the end supplies the meta-object code that Q_OBJECT needs in a .cpp file.
class View : public QObject
{
    Q_OBJECT
public:
    int updates = 0;
    int lastParameter = -1;
    float lastValue = -1.0f;
    int deleted = 0;

public slots:
    void setValue(int parameter, float value)
    {
        lastParameter = parameter;
        lastValue = value;
    }
    void viewUpdateNeeded() { ++updates; }
    void DevirozoEffectDeleted(QObject*) { ++deleted; }
};

TEST(Gui, ViewsAttachDetachAndHearChanges)
{
    // Both views outlive the gui, so their counts can still be read after its destructor has
    // notified b, the view still attached.
    View a, b;
    auto gone = std::make_unique<View>();
    {
        devirozo::Gui gui;
        gui.attachView("volGlobalView", &a);
        gui.attachView("panGlobalView", &b);
        gui.attachView("volGlobalView2", &a); // same view: renamed, not doubled
        gui.attachView("other", gone.get());
        EXPECT_EQ(gui.viewCount(), 3);
        EXPECT_EQ(gui.view("volGlobalView2"), &a);
        EXPECT_EQ(gui.view("volGlobalView"), nullptr);

        gone.reset(); // a destroyed view drops out by itself
        EXPECT_EQ(gui.viewCount(), 2);
        gui.forceViewsSynch();
        EXPECT_EQ(a.updates, 1);
        EXPECT_EQ(b.updates, 1);
        gui.broadcastValue(12, 0.25f);
        EXPECT_EQ(b.lastParameter, 12);
        EXPECT_EQ(b.lastValue, 0.25f);

        gui.detachView(&a);
        gui.forceViewsSynch();
        EXPECT_EQ(a.updates, 1);
        EXPECT_EQ(b.updates, 2);
        gui.attachView("x", nullptr);
        EXPECT_EQ(gui.viewCount(), 1);
    }
    EXPECT_EQ(b.deleted, 1);
    EXPECT_EQ(a.deleted, 0);
}

} // namespace

#include "gui_test.moc"
