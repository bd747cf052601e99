// The window's pictures are linked in (no explicit registration), resolve under the paths the
// widgets use and have the sizes the widgets compute their geometry with.

#include "resources/skin/skinresources.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtTest>

namespace {

// One row of the picture table. Each dimension is checked on its own, so
// {":/icons/kv6/tracks/header_bg_right.png", 16, 0} fixes the width at 16 and leaves the height
// free, while a row with 0, 0 only asks that the picture loads.
struct Expected
{
    // Also serves as the name of the test's data row, so a failure is reported under the picture's
    // own path. It is read as Latin-1, so keep it to plain characters.
    const char* path;
    int width; // 0: any size
    int height;
};

// Every picture path the widgets name, with the size stated for it where there is one.
const Expected kPictures[] = {
    // Transport bar.
    {":/barre_bas/icons/kv6/barre_bas/bg_barre.png", 0, 0},
    {":/barre_bas/icons/kv6/barre_bas/bg_lecture.png", 193, 25},
    {":/barre_bas/icons/kv6/barre_bas/bg_piste.png", 100, 25},
    {":/barre_bas/icons/kv6/barre_bas/zoom.png", 57, 19},
    {":/barre_bas/icons/kv6/barre_bas/zoom_over.png", 57, 19},
    {":/barre_bas/icons/kv6/barre_bas/zoom_pushed.png", 57, 19},
    {":/barre_bas/icons/kv6/barre_bas/tempo_relatif.png", 59, 19},
    {":/barre_bas/icons/kv6/barre_bas/tempo_relatif_pushed.png", 59, 19},
    {":/barre_bas/icons/kv6/barre_bas/mode_aff.png", 38, 20},
    {":/barre_bas/icons/kv6/barre_bas/mode_aff_over.png", 38, 20},
    {":/barre_bas/icons/kv6/barre_bas/mode_aff_clicked.png", 38, 20},
    {":/barre_bas/icons/kv6/barre_bas/speedtrainer_btn_default.png", 0, 0},
    {":/barre_bas/icons/kv6/barre_bas/speedtrainer_btn_over.png", 0, 0},
    {":/barre_bas/icons/kv6/barre_bas/speedtrainer_btn_clicked.png", 0, 0},
    // Tracks panel.
    {":/icons/kv6/tracks/solo.png", 15, 14},
    {":/icons/kv6/tracks/mute.png", 15, 14},
    {":/icons/kv6/tracks/view_top.png", 15, 14},
    {":/icons/kv6/tracks/dot_select.png", 13, 13},
    {":/icons/kv6/tracks/dot_green_selected.png", 13, 13},
    {":/icons/kv6/tracks/dot_selected.png", 13, 13},
    {":/icons/kv6/tracks/view.png", 15, 14},
    {":/icons/kv6/tracks/view_off.png", 15, 14},
    {":/icons/kv6/tracks/trackview_warning_icon.png", 14, 16},
    {":/icons/kv6/tracks/trackview_light_left_bg.png", 0, 0},
    {":/icons/kv6/tracks/trackview_light_mid_bg.png", 0, 0},
    {":/icons/kv6/tracks/trackview_light_right_bg.png", 0, 0},
    {":/icons/kv6/tracks/trackview_dark_left_bg.png", 0, 0},
    {":/icons/kv6/tracks/trackview_dark_mid_bg.png", 0, 0},
    {":/icons/kv6/tracks/trackview_dark_right_bg.png", 0, 0},
    {":/icons/kv6/tracks/slider_bg.png", 79, 6},
    {":/icons/kv6/tracks/slider_handle.png", 13, 19},
    {":/icons/kv6/tracks/slider_inner_normal.png", 79, 6},
    {":/icons/kv6/tracks/slider_inner_master.png", 79, 6},
    {":/icons/kv6/tracks/potard_pan.png", 16, 960},
    {":/icons/kv6/tracks/potard_disabled.png", 19, 1197},
    {":/icons/kv6/tracks/master_track_left_bg.png", 10, 22},
    {":/icons/kv6/tracks/master_track_mid_bg.png", 10, 22},
    {":/icons/kv6/tracks/master_track_right_bg.png", 10, 22},
    {":/icons/kv6/tracks/header_bg.png", 18, 18},
    {":/icons/kv6/tracks/header_bg_left.png", 16, 19},
    {":/icons/kv6/tracks/header_bg_right.png", 16, 0},
    {":/icons/kv6/tracks/volume.png", 19, 9},
    {":/icons/kv6/tracks/pan.png", 20, 9},
    {":/icons/kv6/tracks/separator.png", 1, 13},
    {":/icons/kv6/tracks/tracksbag_bottom_left_bg", 10, 16},
    {":/icons/kv6/tracks/tracksbag_bottom_mid_bg", 10, 16},
    {":/icons/kv6/tracks/tracksbag_bottom_right_bg", 10, 16},
    {":/icons/kv6/tracks/barsbag_bg_left.png", 0, 0},
    {":/icons/kv6/tracks/barsbag_bg_mid.png", 0, 0},
    {":/icons/kv6/tracks/barsbag_highlight_bg_left.png", 0, 0},
    {":/icons/kv6/tracks/barsbag_highlight_bg_mid.png", 0, 0},
    {":/icons/kv6/tracks/barsbag_bar_most_left", 0, 0},
    {":/icons/kv6/tracks/barsbag_highlight_bar_most_left", 0, 0},
    {":/icons/kv6/tracks/barsbag_bar_left.png", 0, 0},
    {":/icons/kv6/tracks/barsbag_highlight_bar_left.png", 0, 0},
    {":/icons/kv6/tracks/barsbag_bar_mid.png", 0, 0},
    {":/icons/kv6/tracks/barsbag_highlight_bar_mid.png", 0, 0},
    {":/icons/kv6/tracks/barsbag_bar_right.png", 24, 20},
    {":/icons/kv6/tracks/barsbag_highlight_bar_right.png", 0, 0},
    {":/icons/kv6/tracks/markers_bg_left.png", 3, 0},
    {":/icons/kv6/tracks/markers_bg_middle.png", 0, 0},
    {":/icons/kv6/tracks/markers_bg_right.png", 3, 0},
    {":/icons/kv6/tracks/gv_automations.png", 92, 17},
    {":/icons/kv6/tracks/gv_automations_over.png", 92, 17},
    {":/icons/kv6/tracks/gv_pan.png", 27, 17},
    {":/icons/kv6/tracks/gv_pan_over.png", 27, 17},
    {":/icons/kv6/mastering/diapason.png", 0, 0},
    {":/DevirozoSliderModifier/icons/kv6/wyn/vu_track.png", 79, 4},
    {":/DevirozoSliderModifier/icons/kv6/wyn/vu_bg_track.png", 79, 4},
    {":/knobs/icons/kv6/wyn/knobs/knob_27.png", 27, 0},
    // Status bar.
    {":/icons/kv6/status_bar/statusbar_green.png", 0, 0},
    {":/icons/kv6/status_bar/statusbar_orange.png", 0, 0},
    {":/icons/kv6/status_bar/statusbar_wyn.png", 37, 9},
    {":/icons/kv6/status_bar/statusbar_midi.png", 37, 9},
    {":/icons/kv6/status_bar/statusbar_separator.png", 2, 20},
    // Scroll bars.
    {":/style/icons/scrolls/scroll_v_handle.png", 0, 0},
    {":/style/icons/scrolls/scroll_h_handle.png", 0, 0},
    {":/style/icons/scrolls/scroll_bg_v.png", 0, 0},
    {":/style/icons/scrolls/scroll_bg_h.png", 0, 0},
    {":/style/icons/scrolls/scroll_arrow_down.png", 0, 0},
    {":/style/icons/scrolls/scroll_arrow_right.png", 0, 0},
    {":/style/icons/scrolls/scroll_arrow_up.png", 0, 0},
    {":/style/icons/scrolls/scroll_arrow_left.png", 0, 0},
    {":/slider/icons/kv6/slider/haut.png", 16, 16},
    {":/slider/icons/kv6/slider/bas.png", 16, 16},
    {":/slider/icons/kv6/slider/left.png", 16, 16},
    {":/slider/icons/kv6/slider/right.png", 16, 16},
    {":/slider/icons/kv6/slider/haut_small.png", 0, 11},
    {":/slider/icons/kv6/slider/bas_small.png", 0, 10},
    {":/slider/icons/kv6/slider/vpull_top.png", 16, 5},
    {":/slider/icons/kv6/slider/vpull_mid.png", 16, 5},
    {":/slider/icons/kv6/slider/vpull_bottom.png", 16, 5},
    {":/slider/icons/kv6/slider/vbg_top.png", 16, 0},
    {":/slider/icons/kv6/slider/vbg_mid.png", 16, 0},
    {":/slider/icons/kv6/slider/vbg_bottom.png", 16, 0},
    {":/slider/icons/kv6/slider/hpull_left.png", 5, 16},
    {":/slider/icons/kv6/slider/hpull_mid.png", 5, 16},
    {":/slider/icons/kv6/slider/hpull_right.png", 5, 16},
    {":/slider/icons/kv6/slider/hbg_left.png", 0, 16},
    {":/slider/icons/kv6/slider/hbg_mid.png", 0, 16},
    {":/slider/icons/kv6/slider/hbg_right.png", 0, 16},
    // Document tabs (the tab bar writes its folder without "/" after the colon).
    {":tabBar/icons/kv6/tabBar/active_tab_left.png", 17, 24},
    {":tabBar/icons/kv6/tabBar/active_tab_middle.png", 0, 24},
    {":tabBar/icons/kv6/tabBar/active_tab_right.png", 17, 24},
    {":tabBar/icons/kv6/tabBar/highlight_tab_left.png", 17, 24},
    {":tabBar/icons/kv6/tabBar/highlight_tab_middle.png", 0, 24},
    {":tabBar/icons/kv6/tabBar/highlight_tab_right.png", 17, 24},
    {":tabBar/icons/kv6/tabBar/inactive_tab_left.png", 17, 24},
    {":tabBar/icons/kv6/tabBar/inactive_tab_middle.png", 0, 24},
    {":tabBar/icons/kv6/tabBar/inactive_tab_right.png", 17, 24},
    {":tabBar/icons/kv6/tabBar/close_off.png", 12, 12},
    {":tabBar/icons/kv6/tabBar/close_on.png", 12, 12},
    {":tabBar/icons/kv6/tabBar/close_clicked.png", 12, 12},
    // Top bar.
    {":/top/icons/kv6/top/bg_top_left.png", 5, 33},
    {":/top/icons/kv6/top/bg_top_mid.png", 0, 33},
    {":/top/icons/kv6/top/bg_top_right.png", 5, 33},
    {":/top/icons/kv6/top/full_screen_off.png", 0, 0},
    {":/top/icons/kv6/top/full_screen_offover.png", 0, 0},
    {":/top/icons/kv6/top/full_screen_on.png", 0, 0},
    {":/top/icons/kv6/top/full_screen_onover.png", 0, 0},
    // Instrument panel and dialogs.
    {":/toolsImages/images/Piano.png", 84, 54},
    {":/toolsImages/images/Guitar/Classic/4.png", 624, 56},
    {":/toolsImages/images/Guitar/Classic/5.png", 624, 70},
    {":/toolsImages/images/Guitar/Classic/6.png", 624, 83},
    {":/toolsImages/images/Guitar/Classic/7.png", 624, 96},
    {":/toolsImages/images/Guitar/Classic/8.png", 624, 109},
    {":/toolsImages/images/Guitar/Classic/5_short_drone.png", 624, 72},
    {":/fingering/dialogs/fingering/left_handed_view.png", 25, 25},
    {":/track_properties/dialogs/tracks_properties/staves_preview.png", 264, 96},
    // Online library controls.
    {":/icons/Plenora/UniversButton.png", 42, 42},
    {":/icons/Plenora/UniversButton_checked.png", 42, 42},
    {":/icons/Plenora/TabButton_opened.png", 180, 23},
    {":/icons/Plenora/TabButton_hover.png", 180, 23},
    {":/icons/Plenora/TabButton_closed.png", 180, 23},
    {":/icons/Plenora/TabButtonReloadbtn.png", 12, 12},
    {":/icons/Plenora/TabButtonReloadbtn_hover.png", 12, 12},
    {":/icons/Plenora/TabButtonReloadbtn_pressed.png", 12, 12},
    {":/icons/Plenora/TabButtonClosebtn.png", 8, 10},
    {":/icons/Plenora/TabButtonClosebtn_hover.png", 8, 10},
    {":/icons/Plenora/TabButtonClosebtn_pressed.png", 8, 10},
    // Larger pictures (the splash path is written without "/" after the colon).
    {":images/images/splash_PLN_win.png", 0, 0},
    {":/images/images/aboutPLN.png", 821, 540},
    {":/soft/App.png", 0, 0},
    {":/icons/categories/96x96/Information.png", 96, 96},
    {":/icons/application/crash.png", 85, 95},
    // Window form: action icons and style-sheet pictures.
    {":/icons/Help_About.png", 0, 0},
    {":/icons/File_Exit.png", 0, 0},
    {":/icons/View_PageMode.png", 0, 0},
    {":/icons/View_ParchmentMode.png", 0, 0},
    {":/icons/View_VerticalScrollingMode.png", 0, 0},
    {":/icons/View_HorizontalScrollingMode.png", 0, 0},
    {":/icons/View_PageModeTwoByCol.png", 0, 0},
    {":/icons/View_MultitrackView.png", 0, 0},
    {":/barre_bas/icons/kv6/barre_bas/pause_over.png", 0, 0},
    {":/icons/ui/stop.png", 0, 0},
    {":/icons/ui/rw.png", 0, 0},
    {":/icons/ui/ffw.png", 0, 0},
    {":/icons/ui/retour.png", 0, 0},
    {":/icons/ui/suivant.png", 0, 0},
    {":/actions/icons/kv6/actions/Note_Chord.png", 0, 0},
    {":/icons/Options_WindowsVolumeControl.png", 0, 0},
    {":/top/icons/kv6/top/infos.png", 0, 0},
    {":/top/icons/kv6/top/print.png", 0, 0},
    {":/icons/Track_Properties_MAC.png", 0, 0},
    {":/icons/Track_First.png", 0, 0},
    {":/icons/Track_Previous.png", 0, 0},
    {":/icons/Track_Next.png", 0, 0},
    {":/icons/Track_Last.png", 0, 0},
    {":/icons/File_PageSetup_MAC.png", 0, 0},
    {":/icons/Bar_Previous.png", 0, 0},
    {":/icons/Bar_Next.png", 0, 0},
    {":/icons/Bar_Last.png", 0, 0},
    {":/icons/Tools_Scales.png", 0, 0},
    {":/icons/Sound_MIDIInputActive.png", 0, 0},
    {":/icons/Options_Preferences.png", 0, 0},
    {":/icons/ui/fond.png", 0, 0},
    {":/icons/sandbox/arrow-down-16x16.png", 16, 16},
};

// A picture and the variants a widget shows for its other states; all have the base's size.
struct StateSet
{
    const char* base;
    QStringList variants;
};

// Reads a picture as a QImage rather than a QPixmap because the state tests compare pixels, and
// QPixmap has no such comparison. A missing or undecodable file gives a null image instead of an
// error, so callers have to test isNull() before using the result.
QImage load(const QString& path)
{
    QImageReader reader(path);
    return reader.read();
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in "_data" is not a test
// itself: it fills the table for the slot with the same name without that ending, which then runs
// once per row. Renaming one of such a pair without the other breaks the link, and the test runs
// without its rows.
class SkinResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    // Turns kPictures into data rows, so a picture that is missing or has the wrong size fails its
    // own row and the remaining pictures are still checked.
    void pictureResolvesWithItsSize_data()
    {
        // The columns must be declared before the first row is added. Their order and types have
        // to match the values streamed into each row below, and their names are the ones QFETCH
        // asks for.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (const Expected& e : kPictures)
            QTest::newRow(e.path) << QString::fromLatin1(e.path) << e.width << e.height;
    }

    // Runs once for each row of kPictures. The first failing check leaves the function, so the
    // sizes are compared only for a picture that did load.
    void pictureResolvesWithItsSize()
    {
        // QFETCH declares a local variable and fills it from the column of the same name. Name and
        // type must agree with addColumn, otherwise the test aborts at run time and not at compile
        // time.
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        // QPixmap is what the widgets use; it also finds the names given without ".png".
        const QPixmap pixmap(path);
        // This check carries the rows that state no size. A null pixmap measures 0 by 0, and with
        // both sizes given as 0 nothing below would notice that the picture is missing.
        QVERIFY2(!pixmap.isNull(), qPrintable(path));
        // Zero switches the comparison off instead of demanding a width of 0. For
        // active_tab_middle.png, stated as 0 by 24, this line is passed over and only the height
        // is compared.
        if (width > 0)
            QCOMPARE(pixmap.width(), width);
        if (height > 0)
            QCOMPARE(pixmap.height(), height);
    }

    // Some widgets write resource paths as ":name" and others as ":/name". Comparing the bytes
    // read through both spellings shows that they reach the same content, which an existence check
    // alone would not.
    void pathsWithoutSlashResolveToTheSameFile()
    {
        for (const char* path : {":images/images/splash_PLN_win.png",
                                 ":tabBar/icons/kv6/tabBar/active_tab_left.png"}) {
            const QString plain = QString::fromLatin1(path);
            QString slashed = plain;
            // Position 1 is just behind the colon, so ":images/images/splash_PLN_win.png" becomes
            // ":/images/images/splash_PLN_win.png". A path that already had the slash would end up
            // with two, so the list above may hold only paths without it.
            slashed.insert(1, QLatin1Char('/'));
            QFile a(plain);
            QFile b(slashed);
            // Both opens are verified before the comparison because reading from a file that is
            // not open yields an empty array, and two empty arrays would compare as equal.
            QVERIFY2(a.open(QIODevice::ReadOnly), path);
            QVERIFY(b.open(QIODevice::ReadOnly));
            QCOMPARE(a.readAll(), b.readAll());
        }
    }

    // Each row holds a base path without ".png" and the endings of its variants. An ending is
    // normally appended to the base. One that starts with "/../" names a different file in the
    // base's folder instead, for sets whose names do not extend the base name.
    void stateVariantsExistAndDiffer_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("variants");
        const QString bar = QStringLiteral(":/barre_bas/icons/kv6/barre_bas/");
        const QStringList overClicked{QStringLiteral("_over"), QStringLiteral("_clicked")};
        // Each of these names stands for three files. The row "play", for instance, compares
        // play.png with play_over.png and play_clicked.png, all in the transport bar's folder.
        for (const char* name : {"previous", "rwd", "play", "pause", "ffwd", "next", "metronome",
                                 "countdown", "loop", "multipiste", "monopiste", "mode_aff"})
            QTest::newRow(name) << bar + name << overClicked;
        QTest::newRow("zoom") << bar + "zoom"
                              << QStringList{QStringLiteral("_over"), QStringLiteral("_pushed")};
        QTest::newRow("tempo") << bar + "tempo_relatif" << QStringList{QStringLiteral("_pushed")};
        // The base ends in "_btn", which makes the test load speedtrainer_btn_default.png as the
        // normal picture. The variants are still built from the bare base, giving
        // speedtrainer_btn_over.png and speedtrainer_btn_clicked.png.
        QTest::newRow("speed trainer")
            << bar + "speedtrainer_btn"
            << QStringList{QStringLiteral("_over"), QStringLiteral("_clicked")};
        const QString tracks = QStringLiteral(":/icons/kv6/tracks/");
        for (const char* name : {"solo", "mute", "view_top"})
            QTest::newRow(name) << tracks + name << overClicked;
        // One normal dot is compared with two differently named ones. "/../dot_green_selected"
        // replaces the last part of the base, so the file loaded is
        // ":/icons/kv6/tracks/dot_green_selected.png".
        QTest::newRow("row solo and mute") << tracks + "dot_select"
                                           << QStringList{QStringLiteral("/../dot_green_selected"),
                                                          QStringLiteral("/../dot_selected")};
        QTest::newRow("row view") << tracks + "view" << QStringList{QStringLiteral("_off")};
        QTest::newRow("automation")
            << tracks + "gv_automations" << QStringList{QStringLiteral("_over")};
        QTest::newRow("automation pan")
            << tracks + "gv_pan" << QStringList{QStringLiteral("_over")};
        // Both kinds of ending occur in this row. "over" is appended without an underscore and
        // gives full_screen_offover.png, while the other two replace the file name and give
        // full_screen_on.png and full_screen_onover.png.
        QTest::newRow("full screen")
            << QStringLiteral(":/top/icons/kv6/top/full_screen_off")
            << QStringList{QStringLiteral("over"), QStringLiteral("/../full_screen_on"),
                           QStringLiteral("/../full_screen_onover")};
        QTest::newRow("tab close")
            << QStringLiteral(":/tabBar/icons/kv6/tabBar/close_off")
            << QStringList{QStringLiteral("/../close_on"), QStringLiteral("/../close_clicked")};
        QTest::newRow("library") << QStringLiteral(":/icons/Plenora/UniversButton")
                                 << QStringList{QStringLiteral("_checked")};
        QTest::newRow("library tab") << QStringLiteral(":/icons/Plenora/TabButton_closed")
                                     << QStringList{QStringLiteral("/../TabButton_hover"),
                                                    QStringLiteral("/../TabButton_opened")};
        // The reload and close buttons share one naming scheme, "_hover" and "_pressed", unlike
        // the transport bar's "_over" and "_clicked". The close row therefore loads
        // TabButtonClosebtn.png, TabButtonClosebtn_hover.png and TabButtonClosebtn_pressed.png.
        for (const char* name : {"TabButtonReloadbtn", "TabButtonClosebtn"})
            QTest::newRow(name) << QStringLiteral(":/icons/Plenora/") + name
                                << QStringList{QStringLiteral("_hover"),
                                               QStringLiteral("_pressed")};
    }

    // Compares every variant with the normal picture only, not with the other variants. Two
    // variants that look alike, such as an over and a clicked picture, would therefore not be
    // reported here.
    void stateVariantsExistAndDiffer()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, variants);
        // The speed-trainer set names its normal picture "_default".
        const QString basePath =
            base + (base.endsWith(QLatin1String("_btn")) ? "_default.png" : ".png");
        // Loaded once and kept for the whole loop, since every variant is measured against it. It
        // has to be valid first, or a size mismatch would be blamed on the variant.
        const QImage normal = load(basePath);
        QVERIFY2(!normal.isNull(), qPrintable(basePath));
        for (const QString& suffix : variants) {
            QString path = base + suffix + ".png";
            // Handles the endings that name another file. For the base
            // ":/icons/kv6/tracks/dot_select" the left part is ":/icons/kv6/tracks", and mid(3)
            // cuts "/.." but keeps the slash, leaving "/dot_selected". The "/../" is thus resolved
            // here and never reaches the resource system.
            if (suffix.startsWith(QLatin1String("/../")))
                path = base.left(base.lastIndexOf('/')) + suffix.mid(3) + ".png";
            const QImage variant = load(path);
            QVERIFY2(!variant.isNull(), qPrintable(path));
            // A widget can swap the pictures of its states without changing its geometry only if
            // they are equally large. The check also has to come before the next one, because
            // images of different sizes count as different whatever they show.
            QCOMPARE(variant.size(), normal.size());
            // QImage treats images in different pixel formats as unequal. Converting both to one
            // format makes the comparison depend on the pixels, so the same drawing saved once
            // with a palette and once in full colour is still caught as a duplicate.
            QVERIFY2(variant.convertToFormat(QImage::Format_ARGB32) !=
                         normal.convertToFormat(QImage::Format_ARGB32),
                     qPrintable(path + " looks like " + basePath));
        }
    }

    // A knob picture is a vertical strip of square frames, one for each position, so a frame is as
    // high as the strip is wide. Height divided by width is then the number of frames.
    void knobStripsHoldSquareFrames()
    {
        // The rotary control derives its frame count from a strip's proportions.
        const QPixmap pan(QStringLiteral(":/icons/kv6/tracks/potard_pan.png"));
        const QPixmap disabled(QStringLiteral(":/icons/kv6/tracks/potard_disabled.png"));
        const QPixmap fallback(QStringLiteral(":/knobs/icons/kv6/wyn/knobs/knob_27.png"));
        // With the sizes listed in kPictures this is 960 / 16 = 60 frames, and for the disabled
        // strip below 1197 / 19 = 63. The division drops a remainder, so it is the exact heights
        // in that table that rule out a partly cut last frame.
        QCOMPARE(pan.height() / pan.width(), 60);
        QCOMPARE(disabled.height() / disabled.width(), 63);
        // No frame count is fixed for this strip, only that its height is a whole multiple of its
        // width. With a remainder, the last frame would be incomplete.
        QCOMPARE(fallback.height() % fallback.width(), 0);
        // Consecutive frames differ (the knob turns), the last frame is not the first.
        const QImage strip = pan.toImage();
        // Frame n starts at y = n * 16, so this compares frame 0 with frame 1. Only this first
        // pair is looked at.
        QVERIFY(strip.copy(0, 0, 16, 16) != strip.copy(0, 16, 16, 16));
        // The last of the 60 frames has index 59 and starts at y = 59 * 16 = 944. It fills the
        // strip down to 960, so a change in the number of frames has to be followed here as well
        // as in the count above.
        QVERIFY(strip.copy(0, 0, 16, 16) != strip.copy(0, 59 * 16, 16, 16));
    }

    // Takes the names from SkinResources instead of repeating them here, so an instrument added to
    // that list is checked without touching this test.
    void everyInstrumentHasItsSmallPicture()
    {
        const QStringList& names = SkinResources::instrumentIconNames();
        // Without this check an empty list would skip the loop below and the test would pass
        // having looked at nothing.
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            // Folder and name are joined with nothing in between, so one of the two has to supply
            // the slash that separates them.
            const QPixmap icon(SkinResources::tracksFolder() + name);
            QVERIFY2(!icon.isNull(), qPrintable(name));
            // Every instrument icon must be exactly 24 by 16. As this is a plain loop and not a
            // data table, the first wrong icon ends the test and later ones are not reported.
            QCOMPARE(icon.size(), QSize(24, 16));
        }
    }

    // Asks for a name that does not exist, in a folder that does. Adding a picture called
    // no_such_instrument.png there would break the test.
    void unknownPathGivesNullPicture()
    {
        // Widgets rely on this to fall back (black box, fallback knob).
        QVERIFY(QPixmap(QStringLiteral(":/icons/kv6/tracks/no_such_instrument.png")).isNull());
        // A null pixmap alone could also mean a file that is present but cannot be decoded. This
        // line makes sure that the path is really absent.
        QVERIFY(!QFile::exists(QStringLiteral(":/icons/kv6/tracks/no_such_instrument.png")));
    }
};

// Creates the application object before running the tests, which QPixmap needs in order to work.
// The generated moc file is included afterwards because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(SkinResourcesTest)
#include "skinresources_test.moc"
