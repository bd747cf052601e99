// libFuzzer target: arbitrary bytes as a style, both as a score style (XML) and as a text style
// file ("Korvalin StyleSheet" and key=value lines).
//   fuzz_style -max_len=65536 corpus-dir/

#include "app/xmlstyle.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylefilereader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    QString error;
    (void)XmlStyle::parse(text, QStringLiteral("/fonts"), &error);

    QByteArray lines = KVStyleFileReader::Header.toUtf8() + '\n';
    lines.append(text.data(), qsizetype(text.size()));
    QBuffer buffer(&lines);
    buffer.open(QIODevice::ReadOnly);
    KVRendererStylesheet sheet;
    (void)KVStyleFileReader::read(buffer, sheet, &error);
    return 0;
}
