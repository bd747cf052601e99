#include "renderer/bands/kvwholewhammybarbandrenderer.h"

#include <cmath>
#include <cstdlib>

QString KVWholeWhammyBarBandRenderer::valueText(int value)
{
    const int c = std::abs(value) / 25 * 25;
    if (c < 100) {
        switch (c) {
        case 25:
            return QString(QChar(0x00bc));
        case 50:
            return QString(QChar(0x00bd));
        case 75:
            return QString(QChar(0x00be));
        default:
            return QString();
        }
    }
    return QStringLiteral("%1").arg(c / 100) + valueText(c % 100);
}

double KVWholeWhammyBarBandRenderer::valueY(int value, int rowTop, int space)
{
    const int up = int(double(space) * 400.0 * 8.0 / 1200.0);
    const double zero = rowTop + up;
    const double down = 8.0 * space - up;
    constexpr double e1 = 1.718281828459045;
    if (value < 1)
        return zero + down * std::pow(std::log(1.0 + e1 * value / -800.0), 0.6);
    return zero - up * std::pow(std::log(1.0 + e1 * value / 400.0), 0.6);
}
