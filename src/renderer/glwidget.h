#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLWidget>
#include <QPixmap>

class QOpenGLFunctions_1_1;

// The hidden animation: a snapshot of the score view curls up like a sheet of paper, flies away
// while turning and darkening, then the egg picture fades in. Drawn with fixed-function OpenGL
// in a compatibility context. The widget lives as a child overlay of the view it covers; the
// free functions below manage the single animation of the process. GUI thread only.
class GLWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    // Milliseconds the curl lasts, and the length of the egg's fade-in that follows.
    static constexpr qint64 curlDuration = 2000;
    static constexpr qint64 fadeDuration = 2000;

    explicit GLWidget(const QPixmap& snapshot, QWidget* parent = nullptr);
    ~GLWidget() override;

    // True when this platform can host the widget: a windowing platform (the offscreen and
    // minimal platforms cannot compose OpenGL widgets) on which an OpenGL context can be made.
    static bool isSupported();

    bool wasClicked() const { return m_clicked; }
    QSize snapshotSize() const { return m_snapshot.size(); }

    // Milliseconds since construction, or the time fixed by setFrameTime.
    qint64 animationTime() const;
    // Draws the frame at `milliseconds` from now on instead of following the clock; a negative
    // value follows the clock again.
    void setFrameTime(qint64 milliseconds);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void releaseTextures();
    // Frees the textures while their context is still there.
    void releaseTexturesOfDyingContext();
    unsigned uploadTexture(const QImage& image);
    void drawCurl(qint64 t);
    void drawEgg(qint64 t);

    QElapsedTimer m_clock;
    qint64 m_frameTime = -1;
    QImage m_snapshot;
    QSize m_eggSize;
    unsigned m_snapshotTexture = 0;
    unsigned m_eggTexture = 0;
    bool m_clicked = false;
    QOpenGLFunctions_1_1* m_gl = nullptr;
};

// Creates the animation from `snapshot` (replacing one already running), sized to the snapshot.
// With a host the widget is created as the host's child, covering it, and shown; without one it
// waits for placeEggAnimation. Returns false, creating nothing, when the platform cannot host
// OpenGL widgets (isSupported) or the snapshot is empty.
bool showEggAnimation(const QPixmap& snapshot, QWidget* host = nullptr);
// Lays the animation over `widget` (as its child at its top-left corner, with its size), shows
// it, raises it and asks it to repaint. Nothing without an animation.
void placeEggAnimation(QWidget* widget);
// Whether the animation was clicked; false without an animation.
bool eggAnimationClicked();
// Removes the animation (hidden at once, deleted when control returns to the event loop, so
// that it can be called from the host's own paint event). Nothing without an animation.
void destroyEggAnimation();
// The running animation, or null.
GLWidget* eggAnimationWidget();
