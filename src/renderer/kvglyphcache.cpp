/*
 * Measures the elements of an SVG music font and keeps the results, with pixmaps, per scale and
 * glyph id. A usable font has to be loaded through reloadSVGFont() first; the accessors then go
 * through loaded() and ensureGlyph(), which scales by the font's reference height and passes the
 * id to loadGlyph() or, for a mirrored glyph, flips its base. Drawing takes the cached pixmap, or
 * in vector mode renders the element again through drawOutline(). Zoom, staff space and the
 * printing and debugging states are read while a glyph loads but are not in the key, so cached
 * glyphs follow a change only after clearCaches().
 */
#include "renderer/kvglyphcache.h"

#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendercontext.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/kvpicturerecolour.h"
#include "resources/renderer/musicfontglyphs.h"

#include <QFile>
#include <QPicture>
#include <QPixmap>
#include <QThread>
#include <QtDebug>

#include <cmath>

namespace {

// The accessors return const references, so the values for an unavailable glyph need static
// lifetime; a temporary would dangle.
const QRectF kEmptyRect;
const QPointF kZeroPoint;
const QString kNoName;

// A pixmap side above this is treated like one that cannot be made.
constexpr int kMaxPixmapSide = 8192;

float atLeastOne(double v)
{
    // The comparison is false for NaN as well, so the result is 1 for that too and a rectangle
    // side never drops below one unit.
    const float f = float(v);
    return f > 1.0f ? f : 1.0f;
}

QString defaultFontPath()
{
    const KVStyleDefault* entry = KVStyleCatalogue::find(QStringLiteral("Global/SVGFont"));
    return entry ? entry->value.toString() : QStringLiteral(":/renderer/resources/notes.svg");
}

} // namespace

size_t KVGlyphCache::KeyHash::operator()(const Key& key) const
{
    // For one scale, distinct ids give distinct hashes, because only the XOR operand changes.
    // Scales are compared exactly, so two that differ in the last bit get separate entries.
    return std::hash<float>()(key.scale) * 1000003u ^ size_t(key.id);
}

KVGlyphCache::KVGlyphCache(const KVRenderContext* context)
    : m_context(context), m_ownerThread(QThread::currentThread()), m_reader(readBuiltInFont)
{
}

KVGlyphCache::~KVGlyphCache() = default;

void KVGlyphCache::setFontFileReader(FontFileReader reader)
{
    m_reader = std::move(reader);
}

QByteArray KVGlyphCache::readBuiltInFont(const QString& path)
{
    // The ":/" prefix marks a Qt resource path; other paths are turned away before a file is
    // opened.
    if (!path.startsWith(QLatin1String(":/")))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reading one byte past the limit tells a file of exactly 16 MiB, which is accepted, from a
    // longer one, without loading all of the longer one.
    QByteArray bytes = file.read(MaxFontFileSize + 1);
    return bytes.size() > MaxFontFileSize ? QByteArray() : bytes;
}

// ---- Font ----

bool KVGlyphCache::loadFont(const QString& path)
{
    const QByteArray bytes = m_reader ? m_reader(path) : QByteArray();
    // Loading empty data also drops the previous document.
    const bool parsed = m_svg.load(bytes) && m_svg.isValid();
    // The bounds of a missing element are the whole document's: ask for the element first.
    const QString reference = QStringLiteral("quarter");
    m_referenceHeight =
        parsed && m_svg.elementExists(reference) ? m_svg.boundsOnElement(reference).height() : 0.0;
    // NaN would pass a plain "<= 0" test, hence the separate finiteness check. The height is the
    // divisor in ensureGlyph(), so a font without a positive one must not count as loaded.
    if (!std::isfinite(m_referenceHeight) || m_referenceHeight <= 0.0) {
        m_referenceHeight = 0.0;
        if (!bytes.isEmpty() && parsed)
            qWarning("Music font \"%s\" has no \"quarter\" element to measure by",
                     qUtf8Printable(path));
        else
            qWarning("Music font \"%s\" cannot be read", qUtf8Printable(path));
        return false;
    }
    return true;
}

bool KVGlyphCache::reloadSVGFont(const QString& path)
{
    // Cached glyphs were measured against the previous font. References and pixmap pointers handed
    // out earlier end here too.
    clearCaches();
    m_svgFontPath = path;
    m_svgFontLoaded = loadFont(path);
    const QString fallback = defaultFontPath();
    // When the default font itself is the one that failed it is not tried twice. If no font loads,
    // m_svgFontLoaded stays false and the geometry accessors give their shared empty values.
    if (!m_svgFontLoaded && path != fallback) {
        qWarning("Using the default music font \"%s\" instead", qUtf8Printable(fallback));
        m_svgFontPath = fallback;
        m_svgFontLoaded = loadFont(fallback);
    }
    return true;
}

QString KVGlyphCache::svgFontData() const
{
    // The bytes are not kept after loading, so each call reads the file again through the current
    // reader.
    return m_reader ? QString::fromLatin1(m_reader(m_svgFontPath)) : QString();
}

void KVGlyphCache::clearCaches()
{
    m_glyphs.clear();
}

const QString& KVGlyphCache::glyphName(int id) const
{
    return MusicFontGlyphs::isValid(id) ? m_glyphNames[size_t(id)] : kNoName;
}

// ---- Loading ----

QString KVGlyphCache::resolveGlyphElement(const QString& name) const
{
    return MusicFontGlyphs::resolveElement(m_svg, name);
}

QRectF KVGlyphCache::elementRect(const QString& element) const
{
    // boundsOnElement() leaves out the transforms of the parent elements. Mapping all four corners
    // and taking their bounding rectangle keeps the result upright and complete even when a
    // transform rotates the element.
    const QPolygonF corners(m_svg.boundsOnElement(element));
    return m_svg.transformForElement(element).map(corners).boundingRect();
}

void KVGlyphCache::ensureGlyph(float scale, int id)
{
    // An id of 193 wraps to 0. The remainder keeps its sign in C++, so -1 stays negative and is
    // left to the validity check.
    id %= MusicFontGlyphs::count;
    if (!MusicFontGlyphs::isValid(id) || m_glyphs.count(Key{scale, id}) != 0)
        return;
    // Note heads are drawn one unit taller than the staff space; grace heads 56 to 73 are not.
    const int extra = id >= 10 && id <= 39 ? 1 : 0;
    // Font units to scene units. With a staff space of 6, a scale of 1 and a reference height of
    // 12, a note head from 10 to 39 gets 7 / 12, about 0.58, and other ids get 6 / 12 = 0.5.
    // Without a font the factor is 0, which also avoids dividing by a zero height.
    const float factor =
        m_svgFontLoaded
            ? float(double(m_context->spaceSize() + extra) * double(scale) / m_referenceHeight)
            : 0.0f;
    switch (MusicFontGlyphs::kind(id)) {
    case MusicFontGlyphs::Kind::Plain:
        loadGlyph(id, MusicFontGlyphs::elementName(id), scale, factor);
        break;
    case MusicFontGlyphs::Kind::Grace:
        loadGlyph(id, MusicFontGlyphs::elementName(id), scale,
                  float(double(factor) * double(m_context->graceNoteScaleFactor())));
        break;
    case MusicFontGlyphs::Kind::Mirrored: {
        const int base = MusicFontGlyphs::baseId(id);
        // The base has to be in the cache first: mirrorGlyph() only looks it up, and makes no
        // entry when it is absent.
        ensureGlyph(scale, base);
        mirrorGlyph(base, id, scale);
        break;
    }
    }
}

void KVGlyphCache::loadGlyph(int id, const QString& name, float scale, float factor)
{
    const bool onOwner = QThread::currentThread() == m_ownerThread;
    const bool usable = m_svgFontLoaded;
    // The entry is made even when the font lacks the element. Such a glyph stays cached with an
    // ink rectangle of 1 by 1 and is not searched for again.
    Glyph& glyph = m_glyphs[Key{scale, id}];

    const QString element = resolveGlyphElement(name);
    // drawOutline() takes the element from this array, so the name has to be stored in vector mode
    // too.
    m_glyphNames[size_t(id)] = element;
    const bool hasElement = usable && m_svg.elementExists(element);
    const QRectF ink = hasElement ? elementRect(element) : QRectF();
    // A separate "BBox" element, where the font has one, gives the logical box; otherwise the ink
    // rectangle serves and the box starts at (0, 0).
    const QString boxName = resolveGlyphElement(name + QStringLiteral("BBox"));
    const bool hasBox = usable && m_svg.elementExists(boxName);
    const QString boxElement = hasBox ? boxName : element;
    const QRectF box = hasBox ? elementRect(boxName) : ink;

    const double f = factor;
    glyph.ink = QRectF(0, 0, atLeastOne(f * ink.width()), atLeastOne(f * ink.height()));
    // The box is placed relative to the ink: with a factor of 0.5, ink starting at x = 10 and a
    // box starting at x = 8, the box gets x = -1.
    glyph.box = QRectF(float((box.x() - ink.x()) * f), float((box.y() - ink.y()) * f),
                       atLeastOne(box.width() * f), atLeastOne(box.height() * f));

    int r = 0;
    int q = 0;
    if (onOwner && !m_vectorMode) {
        const double zoom = m_context->zoom();
        // The size is cut to whole pixels and the pixmap made one larger. At zoom 2 an ink width
        // of 5.3 gives r = 10 and a pixmap 11 wide; the largest r allowed, 8191, gives one of
        // exactly kMaxPixmapSide.
        r = int(zoom * glyph.ink.width());
        q = int(zoom * glyph.ink.height());
        const bool drawable =
            usable && r >= 0 && q >= 0 && r < kMaxPixmapSide && q < kMaxPixmapSide;
        if (drawable) {
            glyph.pixmap = std::make_unique<QPixmap>(r + 1, q + 1);
            glyph.grayedPixmap = std::make_unique<QPixmap>(r + 1, q + 1);
        }
        if (!drawable || glyph.pixmap->width() <= 0 || glyph.pixmap->height() <= 0) {
            glyph.pixmap = std::make_unique<QPixmap>(1, 1);
            glyph.grayedPixmap = std::make_unique<QPixmap>(1, 1);
            r = 1;
            q = 1;
        }
        // A new QPixmap has undefined content, and the glyph covers only part of it.
        glyph.pixmap->fill(Qt::transparent);
        glyph.grayedPixmap->fill(Qt::transparent);
    }

    // Anchors: marker centres relative to the box's top-left corner. All but the right anchor
    // sit one unit higher.
    const QPointF origin =
        hasElement || hasBox
            ? m_svg.transformForElement(boxElement).map(m_svg.boundsOnElement(boxElement).topLeft())
            : QPointF();
    // Leaves *out alone and returns false when the marker is missing, so that each caller picks
    // its own fallback. With a factor of 0.5, a marker centre at (30, 20) and a box corner at (10,
    // 10), the anchor is (10, 5), or (10, 4) when raised.
    auto anchor = [&](const char* kind, bool raised, QPointF* out) {
        const QString markerId = resolveGlyphElement(name + QLatin1String(kind));
        if (!usable || !m_svg.elementExists(markerId))
            return false;
        const QPointF c =
            m_svg.transformForElement(markerId).map(m_svg.boundsOnElement(markerId).center());
        *out = QPointF((c.x() - origin.x()) * f, (c.y() - origin.y()) * f - (raised ? 1 : 0));
        return true;
    };
    if (!anchor("LeftAnchor", true, &glyph.leftAnchor))
        glyph.leftAnchor = QPointF();
    if (!anchor("RightAnchor", false, &glyph.rightAnchor))
        glyph.rightAnchor = QPointF();
    // A missing top anchor takes the value of the anchor on its own side, so the left and right
    // ones must be settled before these two.
    if (!anchor("TopLeftAnchor", true, &glyph.topLeftAnchor))
        glyph.topLeftAnchor = glyph.leftAnchor;
    if (!anchor("TopRightAnchor", true, &glyph.topRightAnchor))
        glyph.topRightAnchor = glyph.rightAnchor;

    // The geometry is complete at this point. Without pixmaps there is nothing to paint, and
    // without the element the pixmaps stay transparent.
    if (!glyph.pixmap || !hasElement)
        return;
    {
        // The block ends this painter before drawDebugMarks() opens another on the same pixmap; Qt
        // allows one active painter per device.
        QPainter painter(glyph.pixmap.get());
        if (m_context->isDebugging())
            painter.setOpacity(0.15);
        m_svg.render(&painter, element, QRectF(0, 0, r, q));
    }
    {
        QPainter painter(glyph.grayedPixmap.get());
        painter.setOpacity(m_context->isPrinting() ? 1.0 : m_context->grayedOpacity());
        // Without a target rectangle the element is fitted to the whole pixmap, r + 1 by q + 1,
        // while the normal one is fitted to r by q.
        m_svg.render(&painter, element);
    }
    if (m_context->isDebugging() && !m_context->isPrinting())
        drawDebugMarks(glyph.pixmap.get(), glyph);
}

void KVGlyphCache::drawDebugMarks(QPixmap* pixmap, const Glyph& glyph) const
{
    const float zoom = m_context->zoom();
    QPainter qp(pixmap);
    KVPainter painter(&qp, zoom, 96, true, false);
    auto pen = [](Qt::GlobalColor color, Qt::PenStyle style) {
        QPen p(QColor(color), 1, style, Qt::SquareCap, Qt::BevelJoin);
        return p;
    };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(Qt::red, Qt::DotLine));
    // The painter is given the zoom and takes scene units, so pixel sizes are divided by it: 11
    // pixels at zoom 2 make a frame 5 units wide.
    painter.drawRect(QRectF(0, 0, (pixmap->width() - 1) / zoom, (pixmap->height() - 1) / zoom));
    painter.setPen(pen(Qt::blue, Qt::DotLine));
    painter.drawRect(glyph.box);
    painter.setPen(pen(Qt::green, Qt::SolidLine));
    for (const QPointF& a : {glyph.leftAnchor, glyph.rightAnchor}) {
        // Anchors count from the box's corner and the box from the ink's, which is the pixmap's
        // origin, so the sum is the place in the pixmap.
        const QPointF p = glyph.box.topLeft() + a;
        painter.drawLine(QPointF(p.x(), p.y() + 1), QPointF(p.x(), p.y() - 1));
        painter.drawLine(QPointF(p.x() + 1, p.y()), QPointF(p.x() - 1, p.y()));
        painter.drawLine(QPointF(p.x() + 1, p.y() + 1), QPointF(p.x() - 1, p.y() - 1));
        painter.drawLine(QPointF(p.x() + 1, p.y() - 1), QPointF(p.x() - 1, p.y() + 1));
    }
}

void KVGlyphCache::mirrorGlyph(int baseId, int id, float scale)
{
    const auto baseIt = m_glyphs.find(Key{scale, baseId});
    if (baseIt == m_glyphs.end())
        return;
    const Glyph& base = baseIt->second;
    // Inserting may rehash the map, but unordered_map keeps references to its elements valid, so
    // base can still be used below.
    Glyph& mirror = m_glyphs[Key{scale, id}];

    const bool onOwner = QThread::currentThread() == m_ownerThread;
    if (onOwner && !m_vectorMode) {
        const QTransform flip = QTransform::fromScale(1, -1);
        // A base loaded in vector mode or on another thread has no pixmaps, and its mirror then
        // gets none either.
        if (base.pixmap)
            mirror.pixmap =
                std::make_unique<QPixmap>(base.pixmap->transformed(flip, Qt::FastTransformation));
        if (base.grayedPixmap)
            mirror.grayedPixmap = std::make_unique<QPixmap>(
                base.grayedPixmap->transformed(flip, Qt::FastTransformation));
    }

    mirror.ink = base.ink;
    // The flip maps y to b - y. With an ink height of 10 and a box from y = -2 to 8, the mirrored
    // box runs from 2 to 12.
    const double b = base.ink.y() + base.ink.height();
    const QRectF& box = base.box;
    const int left = int(box.x());
    const int top = int(b - box.bottom());
    // Edges are cut to whole units first and the sizes taken between the cut edges: x from 0.6 to
    // 4.8 gives left 0 and width 4.
    mirror.box = QRectF(left, top, int(box.right()) - left, int(b - box.y()) - top);
    auto flipped = [b](const QPointF& a) { return QPointF(int(a.x()), int(b - a.y())); };
    mirror.leftAnchor = flipped(base.leftAnchor);
    mirror.topLeftAnchor = flipped(base.topLeftAnchor);
    mirror.rightAnchor = flipped(base.rightAnchor);
    mirror.topRightAnchor = flipped(base.topRightAnchor);
}

// ---- Geometry ----

const KVGlyphCache::Glyph* KVGlyphCache::loaded(float scale, unsigned id)
{
    // Testing the range here keeps ensureGlyph() from wrapping the id, so 193 gives null and not
    // glyph 0. A negative int passed as unsigned becomes huge and fails as well.
    if (!m_svgFontLoaded || id >= unsigned(MusicFontGlyphs::count))
        return nullptr;
    ensureGlyph(scale, int(id));
    const auto it = m_glyphs.find(Key{scale, int(id)});
    // The pointer stays valid while other glyphs are loaded, but not past clearCaches().
    return it == m_glyphs.end() ? nullptr : &it->second;
}

const QRectF& KVGlyphCache::glyphInkRect(float scale, unsigned id)
{
    const Glyph* glyph = loaded(scale, id);
    return glyph ? glyph->ink : kEmptyRect;
}

const QRectF& KVGlyphCache::glyphBox(float scale, unsigned id)
{
    const Glyph* glyph = loaded(scale, id);
    return glyph ? glyph->box : kEmptyRect;
}

const QPointF& KVGlyphCache::glyphLeftAnchor(float scale, unsigned id)
{
    const Glyph* glyph = loaded(scale, id);
    return glyph ? glyph->leftAnchor : kZeroPoint;
}

const QPointF& KVGlyphCache::glyphRightAnchor(float scale, unsigned id)
{
    const Glyph* glyph = loaded(scale, id);
    return glyph ? glyph->rightAnchor : kZeroPoint;
}

const QPointF& KVGlyphCache::glyphTopLeftAnchor(float scale, unsigned id)
{
    const Glyph* glyph = loaded(scale, id);
    return glyph ? glyph->topLeftAnchor : kZeroPoint;
}

const QPointF& KVGlyphCache::glyphTopRightAnchor(float scale, unsigned id)
{
    const Glyph* glyph = loaded(scale, id);
    return glyph ? glyph->topRightAnchor : kZeroPoint;
}

const QPixmap* KVGlyphCache::glyphPixmap(float scale, int id, bool grayed)
{
    // Pixmaps made before vector mode was switched on stay cached but are not drawn.
    if (m_vectorMode || !MusicFontGlyphs::isValid(id))
        return nullptr;
    ensureGlyph(scale, id);
    const auto it = m_glyphs.find(Key{scale, id});
    if (it == m_glyphs.end())
        return nullptr;
    // Null for a glyph first loaded on another thread or in vector mode; ensureGlyph() finds it
    // cached and does not make the pixmaps later.
    return grayed ? it->second.grayedPixmap.get() : it->second.pixmap.get();
}

std::vector<std::pair<float, int>> KVGlyphCache::loadedGlyphs() const
{
    std::vector<std::pair<float, int>> keys;
    keys.reserve(m_glyphs.size());
    for (const auto& [key, glyph] : m_glyphs)
        keys.emplace_back(key.scale, key.id);
    return keys;
}

// ---- Drawing ----

void KVGlyphCache::drawVectorGlyph(QPainter* painter, float scale, int id, bool grayed,
                                   const QPointF& device)
{
    if (!painter || !MusicFontGlyphs::isValid(id))
        return;
    ensureGlyph(scale, id);
    const auto it = m_glyphs.find(Key{scale, id});
    if (it == m_glyphs.end())
        return;
    const Glyph& glyph = it->second;
    if (!m_vectorMode) {
        const QPixmap* pixmap = grayed ? glyph.grayedPixmap.get() : glyph.pixmap.get();
        if (pixmap)
            painter->drawPixmap(device, *pixmap);
        else
            painter->drawText(device, QStringLiteral("FontMissing"));
        return;
    }
    if (m_svgFontLoaded)
        drawOutline(painter, device, glyph.ink, id);
}

void KVGlyphCache::drawOutline(QPainter* out, const QPointF& device, const QRectF& ink, int id)
{
    const bool mirrored = MusicFontGlyphs::kind(id) == MusicFontGlyphs::Kind::Mirrored;
    // mirrorGlyph() stores no element name, so a mirrored id uses its base's, which ensureGlyph()
    // filled in when it loaded the base.
    const QString& element = m_glyphNames[size_t(mirrored ? MusicFontGlyphs::baseId(id) : id)];
    if (!m_svg.elementExists(element))
        return;

    QPicture picture;
    {
        // The block ends the recorder, which completes the picture's data before it is recoloured
        // or played.
        QPainter recorder(&picture);
        const int picDpi = picture.logicalDpiX();
        const int outDpi = out->device() ? out->device()->logicalDpiX() : picDpi;
        const float zoom = m_context->zoom();
        QRectF r(double(float(device.x())), double(float(device.y())),
                 double(float(ink.width() * zoom)), double(float(ink.height() * zoom)));
        // Playing a picture scales it by the output's resolution over the picture's own, so the
        // rectangle is recorded with the inverse ratio. At 96 dpi for the picture and 192 for the
        // output, x = 100 is recorded as 50 and doubled again when drawn.
        if (picDpi != outDpi) {
            const float k = float(picDpi) / float(outDpi);
            r = QRectF(double(float(r.x()) * k), double(float(r.y()) * k),
                       double(float(r.width()) * k), double(float(r.height()) * k));
        }
        if (mirrored) {
            // Upside down within the same rectangle.
            recorder.translate(0, r.top() + r.bottom());
            // Qt applies the later call to the points first: y is negated, then shifted. With top
            // 20 and bottom 50, y = 20 lands on 50 and y = 50 on 20.
            recorder.scale(1, -1);
        }
        m_svg.render(&recorder, element, r);
    }
    // The result can be ignored: on failure the picture is left unchanged and is drawn in its own
    // colours.
    if (m_context->isPrinting())
        KVPictureRecolour::recolourPicture(&picture);
    out->drawPicture(0, 0, picture);
}
