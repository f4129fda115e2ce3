#pragma once
// One question to the CUPS scheduler and its answer, read by us rather than
// by libcups: libcups keeps whatever a scheduler sends, and an answer that
// never ends would take the memory.

#include <QByteArray>

#include <cstddef>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

namespace ippexchange {
// Sends the request (freed here) on the connection, with the document after
// it if there is one, and reads the answer, at most `largest` bytes. The
// answer (owned by the caller), or nothing; `broken` is set when the
// connection is of no more use, an answer left half read on it.
ipp_t* ask(http_t* http, ipp_t* request, const char* resource, const QByteArray& document,
           std::size_t largest, bool& broken);
} // namespace ippexchange
