/*
 * Orders and labels the entries; the order depends only on name, staff position and variation
 * number.
 */
#include "widgets/unpitchedentry.h"

namespace {

bool isCowbell(const UnpitchedEntry& e)
{
    return e.elementName.contains(QLatin1String("Cowbell"), Qt::CaseSensitive);
}

} // namespace

bool UnpitchedEntry::lessThan(const UnpitchedEntry& a, const UnpitchedEntry& b)
{
    const bool cowbellA = isCowbell(a);
    const bool cowbellB = isCowbell(b);
    // Exactly one is a cowbell here, so a comes first when b is the cowbell.
    if (cowbellA != cowbellB)
        return cowbellB;
    if (cowbellA)
        return a.staffPosition < b.staffPosition;
    // The larger number wins: 8 sorts before -1.
    if (a.staffPosition != b.staffPosition)
        return a.staffPosition > b.staffPosition;
    return a.variationNumber < b.variationNumber;
}

QString UnpitchedEntry::label() const
{
    return QStringLiteral("%1 (%2)").arg(elementName, variationName);
}
