/*
 * Checks which image two kinds of tool button paint in each tested state. The supplied images are
 * plain colours, so after a case has put a fresh button into its state, one rendered pixel tells
 * which image was chosen. CustomToolButton is driven by enter, leave and mouse events, while
 * Custom2ImgStateToolButton has its hover attribute and down flag set directly. Both tests are
 * tables, so a new state needs a name, a set-up function and an expected colour.
 */
#include "widgets/custom2imgstatetoolbutton.h"
#include "widgets/customtoolbutton.h"

#include <QAction>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The 6 by 6 size keeps the pixel at (2, 2), which painted() samples, inside the image.
QPixmap solid(const QColor& colour)
{
    QPixmap pixmap(6, 6);
    pixmap.fill(colour);
    return pixmap;
}

// What the button paints at one pixel.
QColor painted(QWidget& button)
{
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Empty render flags replace the default ones, which would also draw the window background and
    // the children. Without that background, the alpha of a half-transparent image survives in the
    // result.
    button.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image.pixelColor(2, 2);
}

void enter(QWidget& widget)
{
    // The three points are the local, scene and global positions; sendEvent delivers the event
    // before it returns, so the button has reacted when the helper ends.
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

// These colours are far enough apart that sameColour() cannot take one image for another.
const QColor kDefault(Qt::red);
const QColor kOver(Qt::green);
const QColor kClicked(Qt::blue);
const QColor kUncheckedClicked(Qt::yellow);
const QColor kCheckedOver(Qt::cyan);
const QColor kCheckedClicked(Qt::magenta);
// The normal image at half opacity.
const QColor kDisabled(255, 0, 0, 128);

// Allows a difference of 2 per channel because blending at half opacity rounds: an alpha of 127
// passes for the expected 128, while 125 fails.
bool sameColour(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
           qAbs(a.blue() - b.blue()) <= 2 && qAbs(a.alpha() - b.alpha()) <= 2;
}

// One row of the table; setUp runs after the images are installed and just before the button is
// painted.
struct ButtonCase
{
    const char* name;
    std::function<void(CustomToolButton&, QAction&)> setUp;
    QColor expected;
};

TEST(CustomToolButton, ImageForEachState)
{
    const ButtonCase cases[] = {
        {"idle", [](auto&, auto&) {}, kDefault},
        {"pointer over", [](auto& b, auto&) { enter(b); }, kOver},
        {"pressed under the pointer",
         [](auto& b, auto&) {
             enter(b);
             QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(2, 2));
         },
         kClicked},
        {"pressed, then the pointer left",
         [](auto& b, auto&) {
             enter(b);
             QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(2, 2));
             // There is no release here: the mouse button is still held, yet the normal image is
             // expected once the pointer has left.
             leave(b);
         },
         kDefault},
        {"released",
         [](auto& b, auto&) {
             enter(b);
             QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(2, 2));
         },
         kOver},
        {"checked button without action",
         [](auto& b, auto&) {
             b.setCheckable(true);
             b.setChecked(true);
         },
         kDefault},
        {"checked action",
         [](auto& b, auto& a) {
             a.setCheckable(true);
             b.setDefaultAction(&a);
             // Checking comes last because attaching an action copies the action's own state,
             // still unchecked here, to the button.
             b.setChecked(true);
         },
         kClicked},
        {"enabled unchecked action under the pointer",
         [](auto& b, auto& a) {
             b.setDefaultAction(&a);
             enter(b);
         },
         kOver},
        {"disabled action, no disabled image made",
         [](auto& b, auto& a) {
             b.setDefaultAction(&a);
             a.setEnabled(false);
         },
         kDefault},
        {"disabled action with the disabled image",
         [](auto& b, auto& a) {
             b.setDefaultAction(&a);
             a.setEnabled(false);
             // The request is what separates this case from the one before, where a disabled
             // action still gives the normal image at full opacity.
             b.requestDisabledPixmap();
         },
         kDisabled},
        {"disabled image made, action enabled again",
         [](auto& b, auto& a) {
             b.setDefaultAction(&a);
             b.requestDisabledPixmap();
             painted(b);
             a.setEnabled(true);
         },
         kDefault},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new button and action for each row keep hover, press and checked state from leaking
        // into the next case.
        CustomToolButton button;
        QAction action;
        button.setDefaultPixmap(solid(kDefault));
        button.setOverPixmap(solid(kOver));
        button.setClickedPixmap(solid(kClicked));
        c.setUp(button, action);
        const QColor colour = painted(button);
        // HexArgb includes the alpha in the failure text; without it the normal and the disabled
        // image would print almost the same.
        EXPECT_TRUE(sameColour(colour, c.expected)) << colour.name(QColor::HexArgb).toStdString();
    }
}

TEST(CustomToolButton, TakesTheSizeOfItsNormalImage)
{
    CustomToolButton button;
    // Unequal sides make a swap of width and height show up.
    QPixmap wide(23, 17);
    wide.fill(Qt::red);
    button.setDefaultPixmap(wide);
    EXPECT_EQ(button.sizeHint(), QSize(23, 17));
    EXPECT_EQ(button.minimumSize(), QSize(23, 17));
    EXPECT_EQ(button.maximumSize(), QSize(23, 17));
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_TRUE(button.hasMouseTracking());
}

struct TwoStateCase
{
    const char* name;
    std::function<void(Custom2ImgStateToolButton&, QAction&)> setUp;
    QColor expected;
};

TEST(Custom2ImgStateToolButton, ImageForEachState)
{
    // QWidget::underMouse() reads this attribute, so the hover state is there without sending an
    // event.
    auto over = [](QWidget& w) { w.setAttribute(Qt::WA_UnderMouse, true); };
    // The action is already checked when it is attached, so the button takes over the checked
    // state at that moment.
    auto checkAction = [](Custom2ImgStateToolButton& b, QAction& a) {
        a.setCheckable(true);
        a.setChecked(true);
        b.setDefaultAction(&a);
    };
    const TwoStateCase cases[] = {
        {"unchecked", [](auto&, auto&) {}, kDefault},
        {"unchecked, pointer over", [&](auto& b, auto&) { over(b); }, kOver},
        {"unchecked, down",
         [&](auto& b, auto&) {
             over(b);
             // The button is now both hovered and down, and the expected colour shows that down
             // wins.
             b.setDown(true);
         },
         kUncheckedClicked},
        {"checked button", [](auto& b, auto&) { b.QToolButton::setChecked(true); }, kClicked},
        {"checked action", checkAction, kClicked},
        {"checked, pointer over",
         [&](auto& b, auto& a) {
             checkAction(b, a);
             over(b);
         },
         kCheckedOver},
        {"checked, down",
         [&](auto& b, auto& a) {
             checkAction(b, a);
             over(b);
             b.setDown(true);
         },
         kCheckedClicked},
        {"disabled, no disabled image", [](auto& b, auto&) { b.setEnabled(false); }, kDefault},
        {"disabled with the disabled image",
         [](auto& b, auto&) {
             b.setEnabled(false);
             b.requestDisabledPixmap();
         },
         kDisabled},
    };
    for (const TwoStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Custom2ImgStateToolButton button;
        // QAbstractButton ignores setChecked() on a button that is not checkable, so this has to
        // come before the set-up function.
        button.setCheckable(true);
        QAction action;
        button.setDefaultPixmap(solid(kDefault));
        button.setOverPixmap(solid(kOver));
        button.setClickedPixmap(solid(kClicked));
        button.setUncheckedClickedPixmap(solid(kUncheckedClicked));
        button.setCheckedOverPixmap(solid(kCheckedOver));
        button.setCheckedClickedPixmap(solid(kCheckedClicked));
        c.setUp(button, action);
        const QColor colour = painted(button);
        EXPECT_TRUE(sameColour(colour, c.expected)) << colour.name(QColor::HexArgb).toStdString();
    }
}

} // namespace
