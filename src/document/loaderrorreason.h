#pragma once

#include <QString>

// The reason a score could not be read, or a line of the warning of a score that opened with
// losses, in the user's language. The score readers (the XML parser, the zip archive, the
// MusicXML and native importers, the layout budget) write their texts in English from fixed
// texts with details filled in ("The file is not valid XML: Start-end tags mismatch at byte
// 120"), and join several into one line with "; " or ", "; each known text is looked up in the
// translation context "LoadErrorReason", and so are its details. A text that is not known is
// given back as it is.
QString translatedLoadErrorReason(const QString& reason);
