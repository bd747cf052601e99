// libFuzzer target: arbitrary bytes as what a client sends our library server: the requests are
// read one after the other as a connection would, multipart bodies included.
//   fuzz_library_request -max_len=65536 corpus-dir/

#include "libraryserver.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray buffer(reinterpret_cast<const char*>(data), qsizetype(size));
    for (;;) {
        const qsizetype before = buffer.size();
        LibraryServer::Request request;
        const LibraryServer::Parse parse = LibraryServer::parseRequest(buffer, request);
        if (parse != LibraryServer::Parse::Complete)
            break;
        if (buffer.size() >= before || request.parts.size() > LibraryServer::MaxParts)
            __builtin_trap();
        (void)request.formValue(QStringLiteral("UserID"));
    }
    // The same bytes as the body of a form with a fixed boundary.
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    if (LibraryServer::parseMultipart("multipart/form-data; boundary=b", body).size() >
        LibraryServer::MaxParts)
        __builtin_trap();
    return 0;
}
