#pragma once

#include "renderer/interfaces/stylevaluetype.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

// The renderer's style: a flat set of named keys, each holding one typed value. A default-built
// stylesheet holds every key of KVStyleCatalogue with its built-in default.
//
// Each type has its own value table. Giving a key a value of another type moves its type code
// but leaves the old entry in the former type's table, where that type's getter still finds it.
// GUI thread only; styleChanged() is delivered synchronously.
class KVRendererStylesheet : public QObject
{
    Q_OBJECT

public:
    KVRendererStylesheet();
    // Copies every table of other; emits styleChanged() once (nobody can be connected yet).
    KVRendererStylesheet(const KVRendererStylesheet& other);
    ~KVRendererStylesheet() override;

    // Replaces every table with a copy of other's and emits styleChanged() exactly once,
    // even when nothing differed.
    KVRendererStylesheet& operator=(const KVRendererStylesheet& other);

    // Style files larger than this are refused unread (the built-in ones hold about 11 KB).
    static constexpr qint64 MaxStyleFileSize = qint64(1) << 20;

    // Reads a text style file (resource or file-system path) over the built-in defaults.
    // Returns null when the file cannot be read, is no regular file or is larger than
    // MaxStyleFileSize, or is malformed; error, when given, then receives a message naming the
    // file and the reason or the offending line. A page header or footer template longer than
    // KVStyleCatalogue::MaxTemplateLength is cut, and warning, when given, then names the file
    // and the keys; otherwise it is emptied.
    static std::unique_ptr<KVRendererStylesheet> load(const QString& path, QString* error = nullptr,
                                                      QString* warning = nullptr);

    int count() const;
    // Keys are listed in the order they were first set; an index out of range gives "".
    QString keyAt(int index) const;
    StyleValueType type(const QString& key) const;

    // Getters read only their own type's table and return def when it has no entry.
    bool boolValue(const QString& key, bool def = false) const;
    int intValue(const QString& key, int def = 0) const;
    float floatValue(const QString& key, float def = 0.0f) const;
    QString stringValue(const QString& key, const QString& def = {}) const;
    QPoint pointValue(const QString& key, const QPoint& def = {}) const;
    QSize sizeValue(const QString& key, const QSize& def = {}) const;
    QRect rectValue(const QString& key, const QRect& def = {}) const;
    QColor colorValue(const QString& key, const QColor& def = {}) const;

    QString svgFont() const;
    bool translatedTuningImpactNotation() const;

    // A setter does nothing when the key already has this type and an equal value; otherwise
    // it stores the value, gives the key this type and emits styleChanged() unless a batch
    // (construction, assignment) is running.
    void setBoolValue(const QString& key, bool value);
    void setIntValue(const QString& key, int value);
    void setFloatValue(const QString& key, float value);
    void setStringValue(const QString& key, const QString& value);
    void setPointValue(const QString& key, const QPoint& value);
    void setSizeValue(const QString& key, const QSize& value);
    void setRectValue(const QString& key, const QRect& value);
    void setColorValue(const QString& key, const QColor& value);

signals:
    void styleChanged();

private:
    // Empty tables, for the copy constructor.
    struct Empty
    {
    };
    explicit KVRendererStylesheet(Empty);

    template <typename T>
    void setValue(QHash<QString, T>& table, StyleValueType code, const QString& key,
                  const T& value);

    QHash<QString, int> m_types;
    QHash<QString, bool> m_bools;
    QHash<QString, int> m_ints;
    QHash<QString, float> m_floats;
    QHash<QString, QString> m_strings;
    QHash<QString, QPoint> m_points;
    QHash<QString, QSize> m_sizes;
    QHash<QString, QRect> m_rects;
    QHash<QString, QColor> m_colors;
    // The keys of m_types in the order they were added; gives keyAt a stable, cheap order.
    QStringList m_keyOrder;
    bool m_batch = false;
};
