#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextOption>

#include <optional>

class KVPainter;

namespace kv::chord {
class Diagram;
}

// Texts written below the strings of a diagram, one per sounding string.
class DiagramStringLabeler
{
public:
    virtual ~DiagramStringLabeler() = default;
    // The text below string `string` sounding at absolute fret `fret` (0 for an open string).
    virtual QString label(unsigned string, unsigned fret) const = 0;
};

// Where the parts of one diagram go, in the painter's logical units.
struct DiagramMetrics
{
    QRect square;
    QSize gridSize;
    QPoint gridTopLeft;
    QPoint gridTopRight;
    QPoint gridBottomLeft;
    QPoint gridBottomRight;
    double fretSpacing = 0.0;
    double stringSpacing = 0.0;
    QRect nutRect;
    QRect baseFretRect;
    double dotSize = 0.0;
    QFont baseFretFont;
    QFont labelFont;
    QFont dotFont;
    QTextOption textOption;
};

// Draws a chord grid (strings, frets, nut or base fret, dots, barres and labels) into a square.
class DiagramRenderer : public QObject
{
    Q_OBJECT

public:
    enum DiagramOption
    {
        FingeringBelow = 1,
        NoteNamesBelow = 2,
        BarreWithoutDots = 4,
        ArcBarre = 8,
        ThickGrid = 16,
        Monochrome = 32,
    };

    explicit DiagramRenderer(int options = 0, QObject* parent = nullptr);
    ~DiagramRenderer() override;

    int options() const { return m_options; }
    // Options 1/2 and 4/8 are exclusive pairs: setting one clears the other, clearing one
    // clears both. 16 and 32 are independent; other values change nothing.
    void setOption(int option, bool on);
    void setColor(int index, const QColor& color);

    // Draws into the largest square centred in rect; nothing for a diagram of fewer than two
    // strings or no rows. nutScale multiplies the nut's thickness; labeler may be null.
    void drawDiagram(const kv::chord::Diagram& diagram, KVPainter* painter, QRect rect,
                     float nutScale, const DiagramStringLabeler* labeler);

    // The layout of a diagram in rect at a painter scale; none when it cannot be drawn.
    static std::optional<DiagramMetrics>
    computeMetrics(float scale, const kv::chord::Diagram& diagram, QRect rect);
    static QRectF dotRect(const DiagramMetrics& m, int string, int fret);
    static QRectF labelRect(const DiagramMetrics& m, int string);

private:
    struct Mark
    {
        int fret;
        int string;
        int finger;
    };
    struct Pass
    {
        const kv::chord::Diagram& diagram;
        KVPainter* painter;
        const DiagramMetrics& metrics;
        const DiagramStringLabeler* labeler;
    };

    QColor colorFor(int index) const;
    bool has(int option) const { return (m_options & option) != 0; }
    void drawGrid(const Pass& p) const;
    void drawFingering(const Pass& p) const;
    void drawPosition(const Pass& p, const Mark& mark) const;
    void drawBarre(const Pass& p, const Mark* first, const Mark* last) const;
    void drawFingerLabel(const Pass& p, const Mark& mark) const;
    void drawStringLabel(const Pass& p, const Mark& mark) const;

    int m_options;
    QColor m_colors[5];
    float m_nutScale = 1.0f;
};
