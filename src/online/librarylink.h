#pragma once

#include <QString>
#include <QUrl>

// What a link followed in the library's pages asks for, read from the link and the library's
// address alone. Score and preview ids are taken only in their strict forms: a score id is a
// positive decimal integer, a preview's sound file must lie on the library's own origin.
class LibraryLink
{
public:
    enum Kind
    {
        Page,    // a page of the library: it is loaded in the view
        Score,   // "#PartId=<id>": open that score
        Preview, // "#preview=<path>&<id>": play that preview
        Foreign, // an http or https page of another site: the system's browser shows it
        Ignored  // malformed, or of a scheme nothing here opens
    };

    // Reads `link` against the library's address `library`.
    static LibraryLink read(const QUrl& link, const QUrl& library);

    // True when both addresses have the same scheme, host and port (the default port of the
    // scheme stands for an absent one).
    static bool isSameOrigin(const QUrl& a, const QUrl& b);
    // A positive decimal integer of at most nine digits; 0 otherwise.
    static int scoreId(const QString& text);
    // The call of the page's callback setState with the id as a JavaScript string:
    // "setState(\"<id>\", '<state>', <value>);".
    static QString setStateScript(const QString& id, const char* state, int value);
    // The library's search page for `text`: the text travels percent-encoded twice, as the
    // library expects ("a b" as "a%2520b").
    static QUrl searchUrl(const QUrl& library, const QString& text);
    // The library's page of one score.
    static QUrl scorePageUrl(const QUrl& library, int id);
    // Where the score file of a library score is fetched from.
    static QUrl scoreFileUrl(const QUrl& library, int id);

    Kind kind() const { return m_kind; }
    // Score links: the score's id.
    int id() const { return m_id; }
    // Preview links: the preview's id and its sound file.
    const QString& previewId() const { return m_previewId; }
    const QUrl& url() const { return m_url; }

private:
    Kind m_kind = Ignored;
    int m_id = 0;
    QString m_previewId;
    QUrl m_url;
};
