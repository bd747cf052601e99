#pragma once

#include <QString>
#include <QStringList>

class KVRendererStylesheet;

namespace kv {
class Score;
}

// The header and footer texts of the page modes: templates in which "%NAME%" fields stand for
// the score's properties and the page numbers. What a template expands into is cut as the
// template itself is (KVStyleCatalogue::MaxTemplateLength), so that a long value repeated in a
// template costs no more to lay out and draw on every page than the longest template does.
class KVPageTemplate
{
public:
    // text for the page pageIndex (from 0) of pageCount. "%PAGE%" and "%PAGES%" (any case) give
    // the page numbers, a property name its value from score; an empty value (or no score)
    // empties the whole text, an unknown name gives nothing. Words of the template before a
    // field that its value already starts with are left out; "(c)" and "(r)" become the copyright
    // and registered signs.
    static QString expand(const QString& text, const kv::Score* score, int pageIndex,
                          int pageCount);

    // The page template keys of style whose text for the first page of score is cut.
    static QStringList cutTemplates(const KVRendererStylesheet& style, const kv::Score& score);

private:
    struct Expansion
    {
        QString text;
        bool cut = false; // the text was longer than it may be
    };
    static Expansion expanded(const QString& text, const kv::Score* score, int pageIndex,
                              int pageCount);
};
