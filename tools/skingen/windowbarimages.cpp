/*
 * Paints the pictures for the window's top strip, document tabs, full-screen button and library
 * buttons and passes them to an ImageSink. Most painters give paint a lambda; it makes the canvas,
 * prepares the QPainter and runs the lambda before returning the image. Shapes are built
 * separately as QPainterPaths, so one cross serves both the tab and library close buttons.
 * Stretchable parts come as left, middle and right pictures, whose middle has to look the same in
 * each column; render ties sizes, looks and file names together.
 */
#include "windowbarimages.h"

#include "imagesink.h"
#include "skinpalette.h"
#include "skinshapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <functional>

namespace {

using State = SkinShapes::State;
const QString kTabs = QStringLiteral("tabBar/icons/kv6/tabBar/");
const QString kTop = QStringLiteral("top/icons/kv6/top/");
const QString kLibrary = QStringLiteral("icons/Plenora/");

// Selects the colours in fullTab, and whether a tab gets the accent line or the frame line along
// its bottom.
enum class TabLook
{
    Active,
    Highlight,
    Inactive
};

// The body runs at once, while the painter is open on the image, so callers may capture by
// reference. Its coordinates are pixels of the w x h picture.
QImage paint(int w, int h, const std::function<void(QPainter&)>& body)
{
    QImage image = SkinShapes::canvas(w, h);
    QPainter p(&image);
    SkinShapes::prepare(p);
    body(p);
    return image;
}

// The whole tab outline for a tab of the given width and height; tabs have sloped,
// rounded sides and an open bottom.
QPainterPath tabShape(qreal w, qreal h)
{
    QPainterPath p;
    // Both ends lie 1 pixel below the picture and the path is not closed. Filling closes it
    // implicitly, but the pen draws no bottom edge, so the tab stays open towards the document.
    p.moveTo(0, h + 1);
    p.cubicTo(4, h + 1, 4, h - 2, 5, h - 6);
    p.lineTo(8, 5);
    p.cubicTo(9, 1.5, 10, 0.5, 14, 0.5);
    p.lineTo(w - 14, 0.5);
    // Mirrors the left side with w - x for each x. The flat top runs from 14 to w - 14, so a tab
    // needs at least 28 pixels of width.
    p.cubicTo(w - 10, 0.5, w - 9, 1.5, w - 8, 5);
    p.lineTo(w - 5, h - 6);
    p.cubicTo(w - 4, h - 2, w - 4, h + 1, w, h + 1);
    return p;
}

// Paints a complete tab of width w; slices are cut from it.
QImage fullTab(int w, int h, TabLook look)
{
    using namespace skinpalette;
    return paint(w, h, [&](QPainter& p) {
        QColor top, bottom, border;
        switch (look) {
        case TabLook::Active:
            top = QColor(0x74, 0x77, 0x76);
            bottom = QColor(0x61, 0x63, 0x62); // meets the document frame below
            border = frameLine;
            break;
        case TabLook::Highlight:
            top = SkinShapes::mix(raisedLight, glyphDim, 0.35);
            bottom = raisedLight;
            border = SkinShapes::mix(outline, lineLight, 0.5);
            break;
        case TabLook::Inactive:
            top = raisedLight;
            bottom = raised;
            border = outline;
            break;
        }
        const QPainterPath shape = tabShape(w, h);
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setBrush(g);
        p.setPen(QPen(border, 1));
        p.drawPath(shape);
        // Inner light along the top edge.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(SkinShapes::withAlpha(Qt::white, look == TabLook::Active ? 60 : 30), 1));
        p.drawLine(QPointF(14, 1.5), QPointF(w - 14, 1.5));
        if (look == TabLook::Active) {
            // A thin accent along the top marks the current document.
            p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
            // Ends 1 pixel further in than the light line because the round caps of a 2-pixel pen
            // add 1 pixel at each end: for w = 50 the accent covers 14 to 36, exactly the flat
            // top.
            p.drawLine(QPointF(15, 1.5), QPointF(w - 15, 1.5));
        } else {
            // Inactive tabs sit behind the frame's top line.
            p.fillRect(QRectF(0, h - 1, w, 1), SkinShapes::withAlpha(frameLine, 200));
        }
    });
}

void addTabSlices(ImageSink& sink, const QString& prefix, TabLook look)
{
    const int h = 24;
    // The caps are 17 wide because the curved sides and the accent's round ends finish at x = 14.
    // The middle slice, 17 to 33, then lies inside the flat part from 14 to 36 and has identical
    // columns, so it can be repeated or stretched without a visible seam. Changing the sides in
    // tabShape means checking these cuts again.
    const QImage whole = fullTab(17 + 16 + 17, h, look);
    sink.add(kTabs + prefix + "_tab_left.png", whole.copy(0, 0, 17, h));
    sink.add(kTabs + prefix + "_tab_middle.png", whole.copy(17, 0, 16, h));
    sink.add(kTabs + prefix + "_tab_right.png", whole.copy(33, 0, 17, h));
}

// The two diagonals are separate subpaths of one path, turned into a fillable outline by strokeOf.
// Callers therefore colour the cross with the brush, not the pen.
QPainterPath crossPath(const QRectF& box, qreal stroke)
{
    QPainterPath x;
    x.moveTo(box.topLeft());
    x.lineTo(box.bottomRight());
    x.moveTo(box.topRight());
    x.lineTo(box.bottomLeft());
    return SkinShapes::strokeOf(x, stroke);
}

QImage closeBox(int w, int h, State state)
{
    using namespace skinpalette;
    return paint(w, h, [&](QPainter& p) {
        const QRectF r(0.5, 0.5, w - 1, h - 1);
        // The normal state has no disc, just the cross; hovering or pressing adds the red disc,
        // and the cross turns bright to stand out on it.
        if (state != State::Normal) {
            p.setBrush(state == State::Over ? danger : SkinShapes::mix(danger, Qt::black, 0.35));
            p.drawEllipse(r);
        }
        // Taken from the shorter side: 12 x 12 gives an inset of 3.84 and a cross box of 4.32.
        const qreal inset = qMin(w, h) * 0.32;
        const QRectF cross = QRectF(0, 0, w, h).adjusted(inset, inset, -inset, -inset);
        p.setBrush(state == State::Normal ? glyph : glyphBright);
        p.drawPath(crossPath(cross, 1.5));
    });
}

QPainterPath fullScreenGlyph(const QRectF& b, bool inward)
{
    // Four corner brackets pointing out (enter) or in (leave).
    const qreal a = b.width() * 0.32;
    QPainterPath p;
    const QPointF corners[] = {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()};
    // Each entry points from the corner with the same index towards the middle of the box, so the
    // two arrays must keep the same order.
    const QPointF dirs[] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        const QPointF c = corners[i];
        const QPointF d = dirs[i];
        QPainterPath bracket;
        if (!inward) {
            bracket.moveTo(c + QPointF(d.x() * a, 0));
            bracket.lineTo(c);
            bracket.lineTo(c + QPointF(0, d.y() * a));
        } else {
            // The elbow moves inwards along the diagonal and the arms run back to the box edges.
            // For a box at (8, 8) of size 12, a is 3.84: the first elbow is at (11.84, 11.84) with
            // arms to (8, 11.84) and (11.84, 8). The outward form has its elbow at (8, 8) and arms
            // ending at (11.84, 8) and (8, 11.84).
            const QPointF k = c + QPointF(d.x() * a, d.y() * a);
            bracket.moveTo(k - QPointF(d.x() * a, 0));
            bracket.lineTo(k);
            bracket.lineTo(k - QPointF(0, d.y() * a));
        }
        p = p.united(SkinShapes::strokeOf(bracket, 2.2));
    }
    return p;
}

// Shared by the hovered full-screen button and the separate fond.png, so a change here alters
// both. The 1.5 inset leaves a 1-pixel margin around a crisp 1-pixel border.
void hoverBackground(QPainter& p, int w, int h)
{
    using namespace skinpalette;
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, SkinShapes::withAlpha(Qt::white, 46));
    g.setColorAt(1, SkinShapes::withAlpha(Qt::white, 18));
    p.setBrush(g);
    p.setPen(QPen(SkinShapes::withAlpha(Qt::white, 60), 1));
    p.drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 5, 5);
}

QImage fullScreenButton(bool on, bool over)
{
    using namespace skinpalette;
    return paint(28, 28, [&](QPainter& p) {
        if (over)
            hoverBackground(p, 28, 28);
        // The on state shows in two ways: accent colours here, and brackets turned inwards through
        // the second argument of fullScreenGlyph.
        const QColor c = on ? (over ? skinpalette::accentLight : skinpalette::accent)
                            : (over ? glyphBright : glyph);
        SkinShapes::fillWithShadow(p, fullScreenGlyph(QRectF(8, 8, 12, 12), on), c);
    });
}

QPainterPath reloadGlyph(const QRectF& b, qreal stroke)
{
    QPainterPath arc;
    // Half the stroke is taken off each side so the arc's outer edge stays inside the box.
    const QRectF r = b.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    arc.arcMoveTo(r, 60);
    // Runs counter-clockwise from 60 to 320 degrees, leaving a 100-degree opening on the right.
    arc.arcTo(r, 60, 260);
    QPainterPath result = SkinShapes::strokeOf(arc, stroke);
    QPainterPath head;
    QPointF tip;
    {
        QPainterPath probe;
        // An empty path moved to the arc's start yields that point without trigonometry. The angle
        // must equal the start angle used above, or the head comes away from the arc.
        probe.arcMoveTo(r, 60);
        tip = probe.currentPosition();
    }
    const qreal a = stroke * 1.6;
    // Offsets are relative to the arc's start and reach outside the box. For the 10 x 10 box at
    // (1, 1) with stroke 1.6 the start is about (8.1, 2.36), so this corner lands near (10.4,
    // 0.06): the box needs its 1-pixel margin in the 12 x 12 picture.
    head.moveTo(tip + QPointF(a * 0.9, -a * 0.9));
    head.lineTo(tip + QPointF(a * 0.9, a * 0.9));
    head.lineTo(tip + QPointF(-a * 0.9, a * 0.2));
    head.closeSubpath();
    return result.united(head);
}

QImage libraryTab(State state, bool opened)
{
    using namespace skinpalette;
    const int w = 180;
    const int h = 23;
    return paint(w, h, [&](QPainter& p) {
        // The opened colours repeat the active document tab's values from fullTab; change them
        // together to keep both kinds of tab alike.
        QColor top = opened ? QColor(0x74, 0x77, 0x76) : raisedLight;
        QColor bottom = opened ? QColor(0x61, 0x63, 0x62) : raised;
        if (state == State::Over) {
            top = SkinShapes::mix(top, glyph, 0.2);
            bottom = SkinShapes::mix(bottom, glyph, 0.12);
        }
        SkinShapes::panel(p, QRectF(0, 0, w, h), 5, top, bottom, opened ? frameLine : outline);
        if (opened) {
            p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 1.5), QPointF(w - 6, 1.5));
            // Puts the pen back to none so that later shapes don't inherit the 2-pixel accent
            // line.
            p.setPen(Qt::NoPen);
        }
        const QPainterPath note = SkinShapes::musicNote(QRectF(24, 5, 11, 12));
        SkinShapes::fillWithShadow(p, note, opened ? accentLight : accent);
        // A dark translucent copy of the label, 1 pixel lower, goes first and becomes the shadow
        // of the text drawn over it.
        SkinShapes::drawText(p, QRectF(40, 1, 120, h), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Plenora Library"), 12, true,
                             SkinShapes::withAlpha(Qt::black, 150));
        SkinShapes::drawText(p, QRectF(40, 0, 120, h), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Plenora Library"), 12, true,
                             opened || state == State::Over ? glyphBright : glyph);
    });
}

QImage universButton(bool checked)
{
    using namespace skinpalette;
    return paint(42, 42, [&](QPainter& p) {
        const QPointF c(21, 21);
        // A dark disc 1 pixel lower than the button. The face painted later covers all but its
        // lower rim; with radius 19 around y = 22 it ends at 41, still inside the 42-pixel
        // picture.
        p.setBrush(SkinShapes::withAlpha(Qt::black, 90));
        p.drawEllipse(c + QPointF(0, 1), 19, 19);
        // Centred above the middle of the button, so the light seems to come from the top.
        QRadialGradient g(QPointF(21, 12), 28);
        if (checked) {
            g.setColorAt(0, accentLight);
            g.setColorAt(1, accentDark);
        } else {
            g.setColorAt(0, raisedLight.lighter(140));
            g.setColorAt(1, base);
        }
        p.setBrush(g);
        p.setPen(QPen(outline, 1));
        p.drawEllipse(c, 18.5, 18.5);
        // Globe lines behind a note: the online score library.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(SkinShapes::withAlpha(Qt::white, checked ? 110 : 60), 1));
        p.drawEllipse(c, 14, 14);
        p.drawEllipse(QRectF(21 - 6, 7, 12, 28));
        p.drawLine(QPointF(7, 21), QPointF(35, 21));
        // The parallels lie 7 pixels above and below the centre. On a circle of radius 14 the half
        // chord there is sqrt(196 - 49), about 12.1, hence x from 9 to 33. They have to be
        // recomputed if the radius changes.
        p.drawLine(QPointF(9, 14), QPointF(33, 14));
        p.drawLine(QPointF(9, 28), QPointF(33, 28));
        p.setPen(Qt::NoPen);
        SkinShapes::fillWithShadow(p, SkinShapes::musicNote(QRectF(12, 10, 18, 21)),
                                   checked ? glyphBright : glyph);
    });
}

} // namespace

void WindowBarImages::render(ImageSink& sink)
{
    using namespace skinpalette;
    // Top strip: 33 pixels high, 5-pixel caps.
    auto topSlice = [](int w, int side) {
        return paint(w, 33, [&](QPainter& p) {
            QLinearGradient g(0, 0, 0, 33);
            g.setColorAt(0, SkinShapes::mix(topBar, Qt::white, 0.06));
            g.setColorAt(1, SkinShapes::mix(topBar, deep, 0.55));
            p.fillRect(QRect(0, 0, w, 33), g);
            p.fillRect(QRect(0, 0, w, 1), SkinShapes::withAlpha(Qt::white, 30));
            p.fillRect(QRect(0, 32, w, 1), outline);
            if (side < 0)
                p.fillRect(QRect(0, 0, 1, 33), outline);
            if (side > 0)
                p.fillRect(QRect(w - 1, 0, 1, 33), outline);
        });
    };
    sink.add(kTop + "bg_top_left.png", topSlice(5, -1));
    sink.add(kTop + "bg_top_mid.png", topSlice(10, 0));
    sink.add(kTop + "bg_top_right.png", topSlice(5, 1));

    addTabSlices(sink, QStringLiteral("active"), TabLook::Active);
    addTabSlices(sink, QStringLiteral("highlight"), TabLook::Highlight);
    addTabSlices(sink, QStringLiteral("inactive"), TabLook::Inactive);
    sink.add(kTabs + "close_off.png", closeBox(12, 12, State::Normal));
    sink.add(kTabs + "close_on.png", closeBox(12, 12, State::Over));
    sink.add(kTabs + "close_clicked.png", closeBox(12, 12, State::Pressed));

    sink.add(kTop + "full_screen_off.png", fullScreenButton(false, false));
    sink.add(kTop + "full_screen_offover.png", fullScreenButton(false, true));
    sink.add(kTop + "full_screen_on.png", fullScreenButton(true, false));
    sink.add(kTop + "full_screen_onover.png", fullScreenButton(true, true));

    sink.add(QStringLiteral("icons/ui/fond.png"),
             paint(28, 28, [](QPainter& p) { hoverBackground(p, 28, 28); }));
    sink.add(QStringLiteral("icons/sandbox/arrow-down-16x16.png"), paint(16, 16, [](QPainter& p) {
                 p.setBrush(glyphDark);
                 p.drawPath(SkinShapes::chevronDown(QRectF(4.5, 6, 7, 4), 1.8));
             }));

    sink.add(kLibrary + "UniversButton.png", universButton(false));
    sink.add(kLibrary + "UniversButton_checked.png", universButton(true));
    sink.add(kLibrary + "TabButton_opened.png", libraryTab(State::Normal, true));
    sink.add(kLibrary + "TabButton_closed.png", libraryTab(State::Normal, false));
    // Hover exists for the closed tab only; the opened one has a single picture.
    sink.add(kLibrary + "TabButton_hover.png", libraryTab(State::Over, false));
    const std::pair<const char*, State> states[] = {
        {"", State::Normal}, {"_hover", State::Over}, {"_pressed", State::Pressed}};
    for (const auto& [suffix, state] : states) {
        // Used by the reload button only. The close button picks its own colours below, turning
        // red on hover and darker red when pressed, as closeBox does.
        const QColor c = state == State::Normal ? glyph
                         : state == State::Over ? glyphBright
                                                : accent;
        sink.add(kLibrary + "TabButtonReloadbtn" + suffix + ".png", paint(12, 12, [&](QPainter& p) {
                     p.setBrush(c);
                     p.drawPath(reloadGlyph(QRectF(1, 1, 10, 10), 1.6));
                 }));
        sink.add(kLibrary + "TabButtonClosebtn" + suffix + ".png", paint(8, 10, [&](QPainter& p) {
                     p.setBrush(state == State::Normal ? glyph
                                : state == State::Over ? danger
                                                       : SkinShapes::mix(danger, Qt::black, 0.3));
                     // The 5 x 5 cross is centred in the 8 x 10 picture: margins of 1.5 at the
                     // sides and 2.5 above and below.
                     p.drawPath(crossPath(QRectF(1.5, 2.5, 5, 5), 1.6));
                 }));
    }
}
