/*
 * Looks up menu bar texts containing "About" in the "KorvalinWindow" context and passes other
 * lookups on unchanged.
 */
#include "app/kvtranslator.h"

#include <cstring>

KVTranslator::KVTranslator(QObject* parent) : QTranslator(parent) {}

KVTranslator::~KVTranslator() = default;

QString KVTranslator::translate(const char* context, const char* sourceText,
                                const char* disambiguation, int n) const
{
    // Both pointers are tested first because strcmp and strstr must not get null.
    if (context && sourceText && std::strcmp(context, "QMenuBar") == 0 &&
        std::strstr(sourceText, "About"))
        return QTranslator::translate("KorvalinWindow", sourceText, disambiguation, n);
    return QTranslator::translate(context, sourceText, disambiguation, n);
}
