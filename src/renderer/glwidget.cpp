/*
 * Plays a two-phase animation over a host widget: the snapshot bends, turns and recedes while
 * darkening, then the egg picture brightens from black. One time value drives both phases; paintGL
 * reads it, picks the phase and asks for the next frame until the fade-in ends. The textures
 * belong to the OpenGL context, so initializeGL creates them and they are freed before that
 * context goes. The free functions manage the widget through a guarded pointer; a click only sets
 * a flag and repaints the parent, which can then query it and end the animation.
 */
#include "renderer/glwidget.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The one animation of the process.
QPointer<GLWidget> eggWidget;

// The curl keeps the picture still for this long before it starts to move.
constexpr qint64 curlDelay = 250;
// The sheet is drawn as a grid of this many quads on each side.
constexpr int curlGrid = 6;

} // namespace

GLWidget::GLWidget(const QPixmap& snapshot, QWidget* parent)
    : QOpenGLWidget(parent), m_snapshot(snapshot.toImage())
{
    // The format has to be set before the widget creates its context. The compatibility profile
    // keeps glBegin and the matrix stacks, which a core profile lacks, and the depth buffer sorts
    // the parts of the sheet that overlap once it bends.
    QSurfaceFormat surface = format();
    surface.setDepthBufferSize(24);
    surface.setProfile(QSurfaceFormat::CompatibilityProfile);
    setFormat(surface);
    // Time runs from construction, not from the first frame, so a widget shown late starts partway
    // through.
    m_clock.start();
}

GLWidget::~GLWidget()
{
    // Without a context no texture was ever uploaded. With one, it must be current while the
    // textures are deleted.
    if (context()) {
        // The base class destroys the context after this object is gone.
        disconnect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                   &GLWidget::releaseTexturesOfDyingContext);
        makeCurrent();
        releaseTextures();
        doneCurrent();
    }
}

bool GLWidget::isSupported()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.isEmpty() || platform == QLatin1String("offscreen") ||
        platform == QLatin1String("minimal"))
        return false;
    // A context may be created and still fail to become current, so both are tried, with an
    // offscreen surface in place of a window.
    QOpenGLContext probe;
    if (!probe.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(probe.format());
    surface.create();
    if (!surface.isValid() || !probe.makeCurrent(&surface))
        return false;
    probe.doneCurrent();
    return true;
}

qint64 GLWidget::animationTime() const
{
    // Zero is a valid fixed time, hence the negative value for "follow the clock". The clock keeps
    // running while a frame is fixed, so going back to it jumps ahead.
    return m_frameTime >= 0 ? m_frameTime : m_clock.elapsed();
}

void GLWidget::setFrameTime(qint64 milliseconds)
{
    m_frameTime = milliseconds;
    update();
}

void GLWidget::mousePressEvent(QMouseEvent* event)
{
    // The flag is never reset: one click marks the widget for the rest of its life.
    m_clicked = true;
    event->accept();
    // The host closes the animation when it paints next.
    if (parentWidget())
        parentWidget()->update();
}

void GLWidget::releaseTextures()
{
    // Needs the context current whenever m_gl is set. The names are zeroed afterwards, so a second
    // call deletes nothing.
    if (m_gl) {
        const unsigned textures[] = {m_snapshotTexture, m_eggTexture};
        for (unsigned texture : textures)
            if (texture)
                m_gl->glDeleteTextures(1, &texture);
    }
    m_snapshotTexture = 0;
    m_eggTexture = 0;
}

unsigned GLWidget::uploadTexture(const QImage& image)
{
    if (image.isNull())
        return 0;
    // Premultiplied, as if painted over a transparent black surface; rows bottom-up, so that
    // texture row 0 is the bottom of the picture.
    const QImage pixels =
        image.convertToFormat(QImage::Format_RGBA8888_Premultiplied).mirrored(false, true);
    GLuint texture = 0;
    m_gl->glGenTextures(1, &texture);
    m_gl->glBindTexture(GL_TEXTURE_2D, texture);
    // No mipmaps are uploaded, and the default minifying filter would treat the texture as
    // incomplete without them. Clamping keeps the filter from blending opposite edges of the
    // picture.
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width(), pixels.height(), 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, pixels.constBits());
    return texture;
}

void GLWidget::initializeGL()
{
    releaseTextures();
    m_gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(context());
    if (m_gl && !m_gl->initializeOpenGLFunctions())
        m_gl = nullptr;
    // From here on a null m_gl is what tells resizeGL and paintGL to draw nothing.
    if (!m_gl) {
        qWarning("GLWidget: the OpenGL context has no fixed-function drawing; nothing is shown");
        return;
    }
    // A reparented widget gets a new context: the old one takes its textures with it.
    // (A unique connection needs a member function: Qt refuses one to a lambda.)
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
            &GLWidget::releaseTexturesOfDyingContext, Qt::UniqueConnection);
    const QImage egg(QStringLiteral(":/renderer/egg.png"));
    // The size outlives the local image because drawEgg needs its proportions; it is empty if the
    // picture could not be loaded.
    m_eggSize = egg.size();
    m_eggTexture = uploadTexture(egg);
    m_snapshotTexture = uploadTexture(m_snapshot);
}

void GLWidget::releaseTexturesOfDyingContext()
{
    makeCurrent();
    releaseTextures();
    doneCurrent();
    // The functions belong to the dying context.
    m_gl = nullptr;
}

void GLWidget::resizeGL(int w, int h)
{
    if (!m_gl)
        return;
    m_gl->glViewport(0, 0, w, h);
    m_gl->glMatrixMode(GL_PROJECTION);
    m_gl->glLoadIdentity();
    // The view opens 90 degrees both ways whatever the widget's shape: at depth 2 it spans -2 to 2
    // on each axis, so the picture stretches with the widget.
    m_gl->glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 50.0);
    m_gl->glMatrixMode(GL_MODELVIEW);
}

void GLWidget::paintGL()
{
    if (!m_gl) {
        // These functions exist in any context, so the widget can still be cleared to transparent.
        context()->functions()->glClearColor(0, 0, 0, 0);
        context()->functions()->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qint64 t = animationTime();
    // The viewport of the widget's framebuffer can change behind resizeGL (grabbing, device
    // pixel ratio): set the projection on every frame.
    resizeGL(int(width() * devicePixelRatioF()), int(height() * devicePixelRatioF()));
    m_gl->glClearColor(0, 0, 0, 0);
    m_gl->glShadeModel(GL_FLAT);
    // The sheet turns far enough to show its back, so both faces must be drawn.
    m_gl->glDisable(GL_CULL_FACE);
    // Without blending the texture's alpha is written as it is. glColor3f leaves alpha at 1, so
    // both fades change brightness and not opacity.
    m_gl->glDisable(GL_BLEND);
    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_gl->glEnable(GL_DEPTH_TEST);
    m_gl->glMatrixMode(GL_MODELVIEW);
    // drawCurl multiplies its motion into this matrix; without the reset it would add up from
    // frame to frame, and drawEgg relies on the identity.
    m_gl->glLoadIdentity();
    m_gl->glEnable(GL_TEXTURE_2D);
    m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (t < curlDuration)
        drawCurl(t);
    else
        drawEgg(t);
    m_gl->glDisable(GL_TEXTURE_2D);
    m_gl->glDisable(GL_DEPTH_TEST);
    // Keep the animation running until the egg has fully faded in.
    if (m_frameTime < 0 && t < curlDuration + fadeDuration)
        update();
}

void GLWidget::drawCurl(qint64 t)
{
    constexpr double pi = std::numbers::pi;
    // Progress from 0 to 1 after the delay: 0 up to 250 ms, 0.5 at 1125 ms, (1125 - 250) / 1750.
    const double p = t < curlDelay ? 0.0 : double(t - curlDelay) / double(curlDuration - curlDelay);
    m_gl->glBindTexture(GL_TEXTURE_2D, m_snapshotTexture);
    // The sheet drifts left and away while it first rises, then falls once p passes 2/3, where the
    // sine changes sign. At p = 0 it lies at depth 2 and fills the view exactly, so the animation
    // starts without a jump.
    m_gl->glTranslatef(float(-3.0 * std::sin(pi * p / 2.0)),
                       float(15.0 * p * p * std::sin(1.5 * pi * p)), float(-2.0 - 8.0 * p));
    m_gl->glRotatef(float(-210.0 * p), 0.6f, 0.8f, -0.2f);
    const float shade = float(1.0 - p);
    m_gl->glColor3f(shade, shade, shade);
    const double s = std::sin(p * pi / 2.0);
    const auto vertex = [&](double u, double v) {
        // The bend grows with u, v and progress, up to 90 degrees. The edges u = 0 and v = 0 stay
        // straight, while the corner u = v = 1 swings from x = 2, z = 0 towards x = -2, z = 4.
        const double a = u * s * v * pi / 2.0;
        m_gl->glTexCoord2f(float(u), float(v));
        m_gl->glVertex3f(float(4.0 * (std::cos(a) + u - 1.5)), float(4.0 * (v - 0.5)),
                         float(4.0 * u * std::sin(a)));
    };
    // A single quad could not bend. Neighbours compute their shared corners from equal fractions,
    // so no gaps open between them.
    m_gl->glBegin(GL_QUADS);
    for (int i = 0; i < curlGrid; ++i) {
        for (int j = 0; j < curlGrid; ++j) {
            const double uA = double(i) / curlGrid;
            const double uB = double(i + 1) / curlGrid;
            const double vA = double(j) / curlGrid;
            const double vB = double(j + 1) / curlGrid;
            vertex(uA, vA);
            vertex(uB, vA);
            vertex(uB, vB);
            vertex(uA, vB);
        }
    }
    m_gl->glEnd();
}

void GLWidget::drawEgg(qint64 t)
{
    // 0 at 2000 ms, 0.5 at 3000 ms, and held at 1 for later repaints.
    const float f = float(std::min<double>(double(t - curlDuration) / fadeDuration, 1.0));
    // Also guards the divisions below against a zero height.
    if (m_snapshot.isNull() || m_eggSize.isEmpty())
        return;
    m_gl->glBindTexture(GL_TEXTURE_2D, m_eggTexture);
    // Undoes the stretch of the projection while the widget has the snapshot's proportions. An
    // 800x400 snapshot and a square egg give h = 2: half of 800 wide and all of 400 high, square
    // again.
    const double r = (double(m_snapshot.width()) / m_snapshot.height()) /
                     (double(m_eggSize.width()) / m_eggSize.height());
    const float h = float(r);
    m_gl->glColor3f(f, f, f);
    m_gl->glBegin(GL_QUADS);
    m_gl->glTexCoord2f(0, 0);
    m_gl->glVertex3f(-1, -h, -2);
    m_gl->glTexCoord2f(1, 0);
    m_gl->glVertex3f(1, -h, -2);
    m_gl->glTexCoord2f(1, 1);
    m_gl->glVertex3f(1, h, -2);
    m_gl->glTexCoord2f(0, 1);
    m_gl->glVertex3f(-1, h, -2);
    m_gl->glEnd();
}

bool showEggAnimation(const QPixmap& snapshot, QWidget* host)
{
    // A running animation ends even when no new one can be made.
    destroyEggAnimation();
    if (snapshot.isNull() || !GLWidget::isSupported())
        return false;
    eggWidget = new GLWidget(snapshot, host);
    eggWidget->resize(snapshot.size());
    if (host)
        placeEggAnimation(host);
    return true;
}

void placeEggAnimation(QWidget* widget)
{
    if (!eggWidget || !widget)
        return;
    // Steps already fulfilled are skipped, so repeated calls cause no needless move or resize
    // events. Reparenting hides a widget, so show has to come after it.
    if (eggWidget->parentWidget() != widget)
        eggWidget->setParent(widget);
    if (eggWidget->pos() != QPoint(0, 0))
        eggWidget->move(0, 0);
    if (eggWidget->size() != widget->size())
        eggWidget->resize(widget->size());
    if (!eggWidget->isVisible())
        eggWidget->show();
    eggWidget->raise();
    // Once the egg has faded in the picture stands still; Qt repaints it when it is exposed.
    if (eggWidget->animationTime() < GLWidget::curlDuration + GLWidget::fadeDuration)
        eggWidget->update();
}

bool eggAnimationClicked()
{
    // The guarded pointer turns null if the parent deletes the widget, so this stays valid after
    // the host is gone.
    return eggWidget && eggWidget->wasClicked();
}

void destroyEggAnimation()
{
    if (!eggWidget)
        return;
    // The shared pointer is cleared first: callers see no animation at once, and a new one can
    // start while the old widget waits for deletion.
    GLWidget* widget = eggWidget;
    eggWidget = nullptr;
    widget->hide();
    widget->deleteLater();
}

GLWidget* eggAnimationWidget()
{
    return eggWidget;
}
