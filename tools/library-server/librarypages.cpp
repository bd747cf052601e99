/*
 * Builds the library's HTML pages as UTF-8 bytes from score records. The public functions put
 * together a body from the shared header and score rows, and page() wraps it with the style and
 * script. Plain text such as titles, search words and paths is escaped where it is inserted, while
 * finished HTML is passed on unchanged, so each piece is escaped exactly once.
 */
#include "librarypages.h"

namespace librarypages {

namespace {

// Quotes are replaced as well as angle brackets and ampersands, so the result also fits inside a
// double-quoted attribute, as header() needs.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

const char* const Style = R"(<style>
  body { margin: 0; background: #222427; color: #c9ced4;
         font-family: "Liberation Sans", Arial, Helvetica, sans-serif; font-size: 14px; }
  header { padding: 18px 28px; background: #263640; }
  header h1 { margin: 0; font-size: 22px; color: #ffffff; display: inline-block; }
  header form { display: inline-block; margin-left: 24px; }
  header input { padding: 5px 10px; border-radius: 12px; border: 1px solid #3a4a55; width: 220px; }
  main { padding: 18px 28px; }
  .score { display: flex; align-items: center; padding: 10px 0;
           border-bottom: 1px solid rgba(255, 255, 255, 0.08); }
  .score .title { flex: 1; font-size: 16px; color: #ffffff; }
  .score a { margin-left: 8px; padding: 5px 14px; border-radius: 12px; background: #303337;
             color: #ffffff; text-decoration: none; }
  .score a:hover { background: #166e99; }
  .state { margin-left: 10px; width: 90px; color: #7fd6f7; font-size: 12px; }
  .empty { color: #8a9097; }
</style>)";

// The page callbacks. In the player the bridge "PlnWebAPI" is offered to the page once its
// channel is up (the event "plnwebapiready"); its calls answer asynchronously. Without it the
// links themselves ("#PartId=", "#preview=") reach the player.
const char* const Script = R"(<script>
  function openScore(id) {
    if (window.PlnWebAPI) { window.PlnWebAPI.openKVX(id); return false; }
    return true;
  }
  function setState(id, state, value) {
    var cell = document.getElementById('state-' + id);
    if (!cell) return;
    if (state === 'load') cell.textContent = 'loading ' + value + '%';
    else if (state === 'play') cell.textContent = 'playing';
    else cell.textContent = '';
  }
</script>)";

// Takes a plain title but a body that is already HTML. The four texts are filled in by a single
// arg() call, which does not search inserted text again, so a "%1" in a title or body stays as it
// is.
QByteArray page(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n%2\n%3\n</head>\n<body>\n%4</body>\n</html>\n")
        .arg(escaped(title), QString::fromLatin1(Style), QString::fromLatin1(Script), body)
        .toUtf8();
}

QString header(const QString& search)
{
    return QStringLiteral("<header><h1><a href=\"/\" style=\"color:#fff;text-decoration:none\">"
                          "Plenora Library</a></h1>"
                          "<form action=\"/\" method=\"get\"><input type=\"search\" "
                          "name=\"search\" placeholder=\"Search scores\" value=\"%1\"></form>"
                          "</header>\n")
        .arg(escaped(search));
}

QString row(const LibraryServer::Score& score)
{
    // openScore() returns false once the bridge has taken the call, which cancels the link.
    // Without the bridge it returns true and the "#PartId=" link is followed.
    QString controls = QStringLiteral("<a class=\"open\" href=\"#PartId=%1\" "
                                      "onclick=\"return openScore(%1);\">Open</a>")
                           .arg(score.id);
    // Only scores with a preview get the state cell; setState() ignores ids that have none. For id
    // 7 the link reads "#preview=/previews/7.ogg&7" once the browser has decoded the ampersand.
    if (!score.preview.isEmpty())
        controls += QStringLiteral("<a class=\"preview\" href=\"#preview=/previews/%1.ogg&amp;%1\">"
                                   "Preview</a><span class=\"state\" id=\"state-%1\"></span>")
                        .arg(score.id);
    // The id is filled in first, then title and controls together in one call. Chained calls would
    // let a title containing "%3" swallow the controls.
    return QStringLiteral("<div class=\"score\" id=\"score-%1\"><span class=\"title\">"
                          "<a href=\"/open_kvx/%1\" style=\"background:none;padding:0;margin:0\">"
                          "%2</a></span>%3</div>\n")
        .arg(score.id)
        .arg(escaped(score.title), controls);
}

} // namespace

QByteArray home(const std::vector<LibraryServer::Score>& scores, const QString& search)
{
    QString rows;
    for (const LibraryServer::Score& score : scores) {
        if (search.isEmpty() || score.title.contains(search, Qt::CaseInsensitive))
            rows += row(score);
    }
    // The search text is shown again here, so it needs escaping just as in the search field.
    if (rows.isEmpty())
        rows = QStringLiteral("<p class=\"empty\">No score matches \"%1\".</p>\n")
                   .arg(escaped(search));
    return page(QStringLiteral("Plenora Library"),
                header(search) + QStringLiteral("<main>\n") + rows + QStringLiteral("</main>\n"));
}

QByteArray score(const LibraryServer::Score& score)
{
    // The final arg() applies only to the download literal, not to the whole sum, so a "%1" in the
    // score's title is left alone.
    return page(score.title, header(QString()) + QStringLiteral("<main>\n") + row(score) +
                                 QStringLiteral("<p><a href=\"/scores/%1.kvx\">Download</a></p>\n"
                                                "</main>\n")
                                     .arg(score.id));
}

QByteArray notFound(const QString& path)
{
    // The path is echoed into the page and can hold markup characters, hence the escaping.
    return page(QStringLiteral("Not found"),
                header(QString()) +
                    QStringLiteral("<main><p class=\"empty\">Nothing is stored at %1.</p></main>\n")
                        .arg(escaped(path)));
}

} // namespace librarypages
