/*
 * Draws a fixed 900 by 360 mock-up of the window from the pictures in an ImageSink, which shows
 * whether separately painted slices fit together. SkinPreview::render works from the top bar down
 * to the status bar, and later pictures cover earlier ones, so the drawing order matters. It
 * fetches pictures through a Pictures object and leaves the repeated assembly to threeSlice and
 * tab. Positions are plain pixel numbers that must agree with the sizes the pictures are rendered
 * at.
 */
#include "skinpreview.h"

#include "imagesink.h"
#include "skinshapes.h"

#include <QPainter>
#include <stdexcept>

namespace {

// Looks pictures up by resource path and hands out references into the sink, so the sink must
// outlive this object and those references. An absent path throws std::logic_error, which main
// reports and turns into exit code 1.
class Pictures
{
public:
    explicit Pictures(const ImageSink& sink) : m_sink(sink) {}
    const QImage& operator()(const QString& path) const
    {
        const auto it = m_sink.images().find(path);
        if (it == m_sink.images().end())
            throw std::logic_error("preview needs " + path.toStdString());
        return it->second;
    }

private:
    const ImageSink& m_sink;
};

// Draws l and rt at their own size and stretches m over the width left between them. Just the
// position and width of r count, as the heights come from the pictures. QRect::right() is left +
// width - 1, hence the + 1 that makes rt end flush with r.
void threeSlice(QPainter& p, const QRect& r, const QImage& l, const QImage& m, const QImage& rt)
{
    p.drawImage(r.topLeft(), l);
    p.drawImage(
        QRect(r.left() + l.width(), r.top(), r.width() - l.width() - rt.width(), m.height()), m);
    p.drawImage(QPoint(r.right() + 1 - rt.width(), r.top()), rt);
}

void tab(QPainter& p, const Pictures& pic, int x, int w, const QString& kind, const QString& text,
         bool current)
{
    const QString f = QStringLiteral("tabBar/icons/kv6/tabBar/");
    p.drawImage(QPoint(x, 10), pic(f + kind + "_tab_left.png"));
    // For w = 170 the middle covers x + 17 to x + 153 and the right piece starts at x + 153, so it
    // overlaps by one column and has to be drawn later.
    p.drawImage(QRect(x + 17, 10, w - 33, 24), pic(f + kind + "_tab_middle.png"));
    p.drawImage(QPoint(x + w - 17, 10), pic(f + kind + "_tab_right.png"));
    // The dark copy goes down first and the coloured text one pixel lower on top, which gives an
    // engraved edge. For w = 170 the text box ends at x + 145, short of the close picture at x +
    // 149.
    SkinShapes::drawText(p, QRectF(x + 13, 10, w - 38, 23), Qt::AlignLeft | Qt::AlignVCenter, text,
                         12, true, QColor(0x33, 0x33, 0x33));
    SkinShapes::drawText(p, QRectF(x + 13, 11, w - 38, 23), Qt::AlignLeft | Qt::AlignVCenter, text,
                         12, true, current ? Qt::white : QColor(0xB9, 0xB9, 0xB9));
    p.drawImage(QPoint(x + w - 21, 16), pic(f + (current ? "close_on.png" : "close_off.png")));
}

} // namespace

QImage SkinPreview::render(const ImageSink& sink)
{
    const Pictures pic(sink);
    const int W = 900;
    QImage image(W, 360, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill has to come before the drawing.
    image.fill(QColor(0x61, 0x63, 0x62));
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString top = QStringLiteral("top/icons/kv6/top/");
    const QString bar = QStringLiteral("barre_bas/icons/kv6/barre_bas/");
    const QString tracks = QStringLiteral("icons/kv6/tracks/");

    // Top bar with the library tab and three document tabs.
    threeSlice(p, QRect(0, 0, W, 33), pic(top + "bg_top_left.png"), pic(top + "bg_top_mid.png"),
               pic(top + "bg_top_right.png"));
    p.drawImage(QPoint(15, 9), pic("icons/Plenora/TabButton_closed.png"));
    p.drawImage(QPoint(20, 14), pic("icons/Plenora/TabButtonReloadbtn.png"));
    p.drawImage(QPoint(181, 15), pic("icons/Plenora/TabButtonClosebtn.png"));
    // Tabs are 170 wide but placed 169 apart, so neighbours share a column. The current tab, at
    // 379, is drawn last and therefore covers the shared columns 379 and 548.
    tab(p, pic, 210, 170, "inactive", "Blues in A.kvx", false);
    tab(p, pic, 210 + 169 * 2, 170, "highlight", "Etude No. 3.kvx", false);
    tab(p, pic, 210 + 169, 170, "active", "Autumn Song.kvx*", true);
    p.drawImage(QPoint(W - 40, 2), pic(top + "full_screen_off.png"));
    p.drawImage(QPoint(W - 72, 2), pic("icons/ui/fond.png"));
    p.drawImage(QPoint(W - 72, 2), pic(top + "print.png"));
    // Document frame line, open under the current tab.
    p.fillRect(QRect(0, 33, 210 + 169, 1), QColor(0xB9, 0xB9, 0xB9));
    // Resumes at 545, which leaves 379 to 544 open; the width W reaches past the image and is
    // clipped there.
    p.fillRect(QRect(210 + 169 + 166, 33, W, 1), QColor(0xB9, 0xB9, 0xB9));
    p.fillRect(QRect(40, 50, 300, 60), QColor(0xFA, 0xFA, 0xF7));

    // Transport bar.
    const int ty = 130;
    p.drawImage(QRect(0, ty, W, 29), pic(bar + "bg_barre.png"));
    p.setPen(QColor(185, 185, 185));
    p.drawLine(0, ty, 0, ty + 28);
    p.drawLine(0, ty + 28, W - 1, ty + 28);
    p.drawLine(W - 1, ty, W - 1, ty + 28);
    p.drawImage(QPoint(10, ty + 4), pic(bar + "zoom.png"));
    SkinShapes::drawText(p, QRectF(10, ty + 4, 50, 19), Qt::AlignCenter, "100%", 11, false,
                         QColor(60, 60, 60));
    p.drawImage(QPoint(69, ty + 4), pic(bar + "mode_aff_over.png"));
    p.drawImage(QRect(78, ty + 6, 16, 16), pic("icons/View_PageMode.png"));
    p.drawImage(QPoint(109, ty + 4), pic(bar + "multipiste.png"));
    const int T = 193;
    // Centres a group 193 wide: 450 - 96 = 354, and the offsets in row count from there.
    const int tx = W / 2 - T / 2;
    p.drawImage(QPoint(tx, ty + 1), pic(bar + "bg_lecture.png"));
    const std::pair<const char*, int> row[] = {
        {"previous.png", 0}, {"rwd_over.png", 29},      {"pause.png", 58},
        {"ffwd.png", 99},    {"next_clicked.png", 128}, {"loop_clicked.png", 157}};
    for (const auto& [name, x] : row)
        p.drawImage(QPoint(tx + x, ty + 1), pic(bar + name));
    p.drawImage(QPoint(W - 126, ty + 4), pic(bar + "metronome_clicked.png"));
    p.drawImage(QPoint(W - 100, ty + 4), pic(bar + "countdown.png"));
    p.drawImage(QPoint(W - 70, ty + 5), pic(bar + "tempo_relatif.png"));
    SkinShapes::drawText(p, QRectF(W - 70, ty + 5, 52, 19), Qt::AlignCenter, "1.00", 11, false,
                         QColor(60, 60, 60));

    // Tracks panel: tool bar, rows, master row, footer; bar overview to the right.
    const int py = 175;
    p.drawImage(QRect(0, py, 395, 19), pic(tracks + "header_bg.png"));
    p.drawImage(QPoint(0, py), pic(tracks + "header_bg_left.png"));
    p.drawImage(QPoint(211, py + 2), pic(tracks + "solo.png"));
    p.drawImage(QPoint(232, py + 2), pic(tracks + "mute_over.png"));
    p.drawImage(QPoint(253, py + 2), pic(tracks + "view_top.png"));
    p.drawImage(QPoint(306, py + 7), pic(tracks + "volume.png"));
    p.drawImage(QPoint(367, py + 7), pic(tracks + "pan.png"));
    p.drawImage(QRect(394, py + 4, 1, 13), pic(tracks + "separator.png"));
    const char* names[] = {"Lead Guitar", "Rhythm Guitar", "Bass", "Drums"};
    const char* icons[] = {"instrument_electric_guitar.png", "instrument_acoustic_guitar.png",
                           "instrument_bass.png", "instrument_drums.png"};
    const QColor colours[] = {QColor(0xE0, 0x4B, 0x4B), QColor(0x4B, 0x9B, 0xE0),
                              QColor(0x5B, 0xC2, 0x5B), QColor(0xD8, 0xA0, 0x3A)};
    for (int i = 0; i < 4; ++i) {
        // Rows are 21 apart below the 19-pixel header, at 194, 215, 236 and 257, which puts the
        // master row at 278.
        const int y = py + 19 + 21 * i;
        const QString k = i == 1 ? QStringLiteral("light") : QStringLiteral("dark");
        threeSlice(p, QRect(0, y, 395, 21), pic(tracks + "trackview_" + k + "_left_bg.png"),
                   pic(tracks + "trackview_" + k + "_mid_bg.png"),
                   pic(tracks + "trackview_" + k + "_right_bg.png"));
        if (i == 3)
            p.drawImage(QPoint(4, y + 2), pic(tracks + "trackview_warning_icon.png"));
        p.drawImage(QPoint(13, y + 3), pic(tracks + icons[i]));
        SkinShapes::drawText(p, QRectF(39, y, 169, 20), Qt::AlignLeft | Qt::AlignVCenter, names[i],
                             12, true, QColor(0x33, 0x33, 0x33));
        SkinShapes::drawText(p, QRectF(39, y + 1, 169, 20), Qt::AlignLeft | Qt::AlignVCenter,
                             names[i], 12, true, Qt::white);
        p.drawImage(QPoint(211, y + 5),
                    pic(tracks + (i == 0 ? "dot_green_selected.png" : "dot_select.png")));
        p.drawImage(QPoint(232, y + 5),
                    pic(tracks + (i == 2 ? "dot_selected.png" : "dot_select.png")));
        p.drawImage(QPoint(253, y + 4), pic(tracks + (i == 3 ? "view_off.png" : "view.png")));
        const int sx = 269;
        p.drawImage(QPoint(sx + 6, y + 3 + 6), pic(tracks + "slider_bg.png"));
        // Serves as both the length of the filled part and the offset of the handle. For i = 1 it
        // is 35: the fill runs from 275 to 310 and the 13-pixel handle starts at 304, so the fill
        // ends under the handle's middle.
        const int hx = 20 + i * 15;
        p.drawImage(QPoint(sx + 6, y + 3 + 6),
                    pic(tracks + "slider_inner_normal.png").copy(0, 0, hx, 6));
        p.drawImage(QPoint(sx + hx, y + 3), pic(tracks + "slider_handle.png").copy(0, 0, 13, 17));
        const QImage& knob = pic(tracks + "potard_pan.png");
        // The knob picture is read as 16-pixel frames stacked downwards; the four rows take frames
        // 0, 7, 14 and 21, so i = 2 copies from y 224.
        p.drawImage(QPoint(366, y + 3), knob.copy(0, 16 * (i * 7 % 60), 16, 16));
        // Bar overview cells.
        for (int b = 0; b < 20; ++b) {
            const int x = 400 + b * 24;
            // Leaves a gap wherever b + i is a multiple of 7, so gaps shift one cell to the left
            // per row: 0, 7 and 14 for i = 0, then 6 and 13 for i = 1.
            const bool content = (b + i) % 7 != 0 && !(i == 3 && b < 4);
            p.drawImage(
                QRect(x + 1, y, 24, 22),
                pic(tracks + (i == 1 ? "barsbag_highlight_bg_mid.png" : "barsbag_bg_mid.png")));
            if (content) {
                // The flat track colour has to go down before the bar picture that is laid over
                // it.
                p.fillRect(QRect(x + 1, y + 1, 24, 20), colours[i]);
                // A cell after a gap starts a run and a cell before a gap ends it; the first and
                // last cells count as edges too. For i = 0 the runs are 1 to 6, 8 to 13 and 15 to
                // 19, so bar_left lands on 1, 8 and 15 and bar_right on 6, 13 and 19.
                const bool start = b == 0 || (b - 1 + i) % 7 == 0 || (i == 3 && b == 4);
                const bool end = (b + 1 + i) % 7 == 0 || b == 19;
                const QString h = i == 1 ? QStringLiteral("highlight_") : QString();
                const QString part = start ? "bar_left" : end ? "bar_right" : "bar_mid";
                p.drawImage(QRect(x + 1, y + 1, 24, 20),
                            pic(tracks + "barsbag_" + h + part + ".png"));
            }
        }
    }
    const int my = py + 19 + 21 * 4;
    threeSlice(p, QRect(0, my, 395, 22), pic(tracks + "master_track_left_bg.png"),
               pic(tracks + "master_track_mid_bg.png"), pic(tracks + "master_track_right_bg.png"));
    SkinShapes::drawText(p, QRectF(39, my, 150, 21), Qt::AlignLeft | Qt::AlignVCenter, "Master", 12,
                         true, Qt::white);
    p.drawImage(QPoint(183, my + 2), pic("icons/kv6/mastering/diapason.png"));
    p.drawImage(QPoint(200, my + 3), pic(tracks + "potard_disabled.png").copy(0, 0, 19, 19));
    p.drawImage(QPoint(275, my + 9), pic(tracks + "slider_bg.png"));
    // The fill ends at 335, six pixels into the handle at 329, the same offset as in the track
    // rows.
    p.drawImage(QPoint(275, my + 9), pic(tracks + "slider_inner_master.png").copy(0, 0, 60, 6));
    p.drawImage(QPoint(329, my + 3), pic(tracks + "slider_handle.png"));
    p.drawImage(QPoint(366, my + 3), pic(tracks + "gv_pan.png"));
    threeSlice(p, QRect(0, my + 21, 395, 16), pic(tracks + "tracksbag_bottom_left_bg.png"),
               pic(tracks + "tracksbag_bottom_mid_bg.png"),
               pic(tracks + "tracksbag_bottom_right_bg.png"));
    p.drawImage(QRect(395, py, W - 395, 19), pic(tracks + "header_bg.png"));
    p.drawImage(QPoint(W - 16, py), pic(tracks + "header_bg_right.png"));

    // Scroll bars of the bar overview, sliced as the skinned scroll bar paints them.
    const QString sl = QStringLiteral("slider/icons/kv6/slider/");
    {
        const int x = W - 16;
        const int y0 = py + 19;
        // Four rows of 21 plus the 22 of the master row make 106, which the pieces below fill
        // exactly: arrow 16, top 4, middle 66, bottom 4, arrow 16.
        const int H = 4 * 21 + 22;
        p.drawImage(QPoint(x, y0), pic(sl + "haut.png"));
        // Takes rows 1 to 4 of the five-row slice, so four rows are drawn into four without
        // scaling.
        p.drawImage(QRect(x, y0 + 16, 16, 4), pic(sl + "vbg_top.png"), QRect(0, 1, 16, 4));
        p.drawImage(QRect(x, y0 + 20, 16, H - 40), pic(sl + "vbg_mid.png"));
        p.drawImage(QRect(x, y0 + H - 20, 16, 4), pic(sl + "vbg_bottom.png"), QRect(0, 0, 16, 4));
        p.drawImage(QPoint(x, y0 + H - 16), pic(sl + "bas.png"));
        const int L = 40;
        const int P = 10;
        // The handle goes over the finished groove: 5 + 30 + 5 pixels make up L, starting P below
        // the arrow button.
        p.drawImage(QPoint(x, y0 + P + 16), pic(sl + "vpull_top.png"));
        p.drawImage(QRect(x, y0 + P + 21, 16, L - 10), pic(sl + "vpull_mid.png"));
        p.drawImage(QPoint(x, y0 + P + L + 11), pic(sl + "vpull_bottom.png"));
    }
    {
        const int x0 = 395;
        const int y = my + 21;
        // Makes the bar end at x 884, where the vertical one begins. Its 489 pixels split into 16,
        // 4, 449, 4 and 16.
        const int Wb = W - 16 - 395;
        p.drawImage(QPoint(x0, y), pic(sl + "left.png"));
        p.drawImage(QRect(x0 + 16, y, 4, 16), pic(sl + "hbg_left.png"), QRect(1, 0, 4, 16));
        p.drawImage(QRect(x0 + 20, y, Wb - 40, 16), pic(sl + "hbg_mid.png"));
        p.drawImage(QRect(x0 + Wb - 20, y, 4, 16), pic(sl + "hbg_right.png"), QRect(0, 0, 4, 16));
        p.drawImage(QPoint(x0 + Wb - 16, y), pic(sl + "right.png"));
        const int L = 200;
        const int P = 60;
        // The handle's pieces add up to L again, 5 + 190 + 5 = 200, from x 471 to 671.
        p.drawImage(QRect(x0 + P + 16, y, 5, 16), pic(sl + "hpull_left.png"));
        p.drawImage(QRect(x0 + P + 21, y, L - 10, 16), pic(sl + "hpull_mid.png"));
        p.drawImage(QRect(x0 + P + L + 11, y, 5, 16), pic(sl + "hpull_right.png"));
    }

    // Status bar.
    const int sy = 330;
    p.fillRect(QRect(0, sy, W, 20), QColor(0xD4, 0xD6, 0xD8));
    const char* cells[] = {"Page 1/3", "L.Gtr", "Bar 012 : 064", "4:4", "0'21/2'58"};
    int x = 0;
    for (const char* text : cells) {
        SkinShapes::drawText(p, QRectF(x, sy, 100, 20), Qt::AlignCenter, text, 11, false,
                             QColor(0x26, 0x26, 0x26));
        // A cell takes 100 pixels plus 2 for its separator, so five cells leave x at 510 and the
        // last picture lands at 520.
        x += 100;
        p.drawImage(QPoint(x, sy), pic("icons/kv6/status_bar/statusbar_separator.png"));
        x += 2;
    }
    p.drawImage(QPoint(330, sy + 4), pic("icons/kv6/status_bar/statusbar_green.png"));
    p.drawImage(QPoint(x + 10, sy + 6), pic("icons/kv6/status_bar/statusbar_wyn.png"));
    return image;
}
