/*
 * Fills, copies and looks up the renderer's style values, kept in one hash table per value type
 * beside a shared table of type codes and a list of keys in first-set order. The default
 * constructor takes the entries from KVStyleCatalogue::defaults(); load builds on such a sheet and
 * lets KVStyleFileReader write the file's values over it. The public setters all end in setValue,
 * which decides whether anything changed, keeps the tables in step and emits styleChanged()
 * outside a batch. Assignment bypasses setValue and replaces the tables as a whole, so a new table
 * must be added there too.
 */
#include "renderer/interfaces/kvrendererstylesheet.h"

#include "os/regularfile.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/interfaces/kvstylefilereader.h"

#include <QBuffer>
#include <QFile>

KVRendererStylesheet::KVRendererStylesheet()
{
    // While this flag is set, setValue stores without emitting, so filling the sheet does not
    // raise one signal per catalogue entry.
    m_batch = true;
    // Going through the setters also records type codes and key order, so keyAt lists a new sheet
    // in catalogue order.
    for (const KVStyleDefault& entry : KVStyleCatalogue::defaults()) {
        switch (entry.type) {
        case StyleBool:
            setBoolValue(entry.key, entry.value.toBool());
            break;
        case StyleInt:
            setIntValue(entry.key, entry.value.toInt());
            break;
        case StyleFloat:
            setFloatValue(entry.key, entry.value.toFloat());
            break;
        case StyleString:
            setStringValue(entry.key, entry.value.toString());
            break;
        case StylePoint:
            setPointValue(entry.key, entry.value.toPoint());
            break;
        case StyleSize:
            setSizeValue(entry.key, entry.value.toSize());
            break;
        case StyleRect:
            setRectValue(entry.key, entry.value.toRect());
            break;
        case StyleColor:
            setColorValue(entry.key, entry.value.value<QColor>());
            break;
        case StyleUnknown:
            break;
        }
    }
    m_batch = false;
}

// Skips the catalogue, because the copy constructor overwrites every table right afterwards.
// Without it, leftover work and default keys would be built only to be thrown away.
KVRendererStylesheet::KVRendererStylesheet(Empty) {}

KVRendererStylesheet::KVRendererStylesheet(const KVRendererStylesheet& other)
    : KVRendererStylesheet(Empty{})
{
    *this = other;
}

KVRendererStylesheet::~KVRendererStylesheet() = default;

KVRendererStylesheet& KVRendererStylesheet::operator=(const KVRendererStylesheet& other)
{
    m_batch = true;
    if (&other != this) {
        m_types = other.m_types;
        m_bools = other.m_bools;
        m_ints = other.m_ints;
        m_floats = other.m_floats;
        m_strings = other.m_strings;
        m_points = other.m_points;
        m_sizes = other.m_sizes;
        m_rects = other.m_rects;
        m_colors = other.m_colors;
        m_keyOrder = other.m_keyOrder;
    }
    // The batch ends before the signal, so a slot that calls a setter from styleChanged() gets its
    // own notification.
    m_batch = false;
    emit styleChanged();
    return *this;
}

std::unique_ptr<KVRendererStylesheet> KVRendererStylesheet::load(const QString& path,
                                                                 QString* error, QString* warning)
{
    if (warning)
        warning->clear();
    // The path may come from the settings: only a regular file of a style's size is read.
    QString reason;
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxStyleFileSize, &reason);
    if (!bytes) {
        if (error)
            *error = QStringLiteral("Cannot open style file \"%1\": %2").arg(path, reason);
        return nullptr;
    }
    QBuffer file;
    file.setData(*bytes);
    file.open(QIODevice::ReadOnly);
    auto sheet = std::make_unique<KVRendererStylesheet>();
    QStringList cut;
    // The reader fills a sheet that already holds the defaults, so a key absent from the file
    // keeps its default. On failure the partly filled sheet is dropped with the unique_ptr and the
    // caller gets null.
    if (!KVStyleFileReader::read(file, *sheet, &reason, &cut)) {
        // Passing both strings to one arg call substitutes them in a single pass, so a path such
        // as "a%2.style" is not mistaken for a placeholder. The warning below converts its number
        // to a string for the same kind of call.
        if (error)
            *error = QStringLiteral("Invalid style file \"%1\": %2").arg(path, reason);
        return nullptr;
    }
    if (warning && !cut.isEmpty())
        *warning = QStringLiteral("Style file \"%1\": header and footer texts were cut to their "
                                  "first %2 characters: %3")
                       .arg(path, QString::number(KVStyleCatalogue::MaxTemplateLength),
                            cut.join(QStringLiteral(", ")));
    return sheet;
}

int KVRendererStylesheet::count() const
{
    return int(m_keyOrder.size());
}

QString KVRendererStylesheet::keyAt(int index) const
{
    if (index < 0 || index >= m_keyOrder.size())
        return {};
    return m_keyOrder.at(index);
}

StyleValueType KVRendererStylesheet::type(const QString& key) const
{
    return StyleValueType(m_types.value(key, StyleUnknown));
}

bool KVRendererStylesheet::boolValue(const QString& key, bool def) const
{
    return m_bools.value(key, def);
}

int KVRendererStylesheet::intValue(const QString& key, int def) const
{
    return m_ints.value(key, def);
}

float KVRendererStylesheet::floatValue(const QString& key, float def) const
{
    return m_floats.value(key, def);
}

QString KVRendererStylesheet::stringValue(const QString& key, const QString& def) const
{
    return m_strings.value(key, def);
}

QPoint KVRendererStylesheet::pointValue(const QString& key, const QPoint& def) const
{
    return m_points.value(key, def);
}

QSize KVRendererStylesheet::sizeValue(const QString& key, const QSize& def) const
{
    return m_sizes.value(key, def);
}

QRect KVRendererStylesheet::rectValue(const QString& key, const QRect& def) const
{
    return m_rects.value(key, def);
}

QColor KVRendererStylesheet::colorValue(const QString& key, const QColor& def) const
{
    return m_colors.value(key, def);
}

// The fallback repeats the catalogue's default for this key, so the two should be changed
// together.
QString KVRendererStylesheet::svgFont() const
{
    return stringValue(QStringLiteral("Global/SVGFont"),
                       QStringLiteral(":/renderer/resources/notes.svg"));
}

bool KVRendererStylesheet::translatedTuningImpactNotation() const
{
    return boolValue(QStringLiteral("StandardNotation/translatedTuningImpactNotation"), false);
}

// Example: a key holding int 6 that is set to float 6 gets a new entry in m_floats and the code
// StyleFloat, while m_ints still holds 6. Setting int 6 again then counts as a change, because the
// type code differs.
template <typename T>
void KVRendererStylesheet::setValue(QHash<QString, T>& table, StyleValueType code,
                                    const QString& key, const T& value)
{
    const auto type = m_types.constFind(key);
    // Both the type code and the value must match for the call to be ignored. A float NaN never
    // equals itself, so storing NaN again is treated as a change.
    if (type != m_types.constEnd() && *type == code) {
        const auto stored = table.constFind(key);
        if (stored != table.constEnd() && *stored == value)
            return;
    }
    // Only a key without a type code is appended, which keeps m_keyOrder free of duplicates and
    // leaves a key in place when its type changes.
    if (type == m_types.constEnd())
        m_keyOrder.append(key);
    m_types.insert(key, code);
    table.insert(key, value);
    if (!m_batch)
        emit styleChanged();
}

void KVRendererStylesheet::setBoolValue(const QString& key, bool value)
{
    setValue(m_bools, StyleBool, key, value);
}

void KVRendererStylesheet::setIntValue(const QString& key, int value)
{
    setValue(m_ints, StyleInt, key, value);
}

void KVRendererStylesheet::setFloatValue(const QString& key, float value)
{
    setValue(m_floats, StyleFloat, key, value);
}

void KVRendererStylesheet::setStringValue(const QString& key, const QString& value)
{
    setValue(m_strings, StyleString, key, value);
}

void KVRendererStylesheet::setPointValue(const QString& key, const QPoint& value)
{
    setValue(m_points, StylePoint, key, value);
}

void KVRendererStylesheet::setSizeValue(const QString& key, const QSize& value)
{
    setValue(m_sizes, StyleSize, key, value);
}

void KVRendererStylesheet::setRectValue(const QString& key, const QRect& value)
{
    setValue(m_rects, StyleRect, key, value);
}

void KVRendererStylesheet::setColorValue(const QString& key, const QColor& value)
{
    setValue(m_colors, StyleColor, key, value);
}
