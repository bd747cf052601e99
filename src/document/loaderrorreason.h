#pragma once

#include <QString>

// The reason a score could not be read, in the user's language. The score readers (the XML
// parser, the zip archive, the MusicXML and native importers) write their reasons in English
// from fixed texts with details filled in ("The file is not valid XML: Start-end tags mismatch
// at byte 120"); each known text is looked up in the translation context "LoadErrorReason", and
// so are its details. A text that is not known is given back as it is.
QString translatedLoadErrorReason(const QString& reason);
