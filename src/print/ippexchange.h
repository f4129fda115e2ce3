#pragma once
// One question to the CUPS scheduler and its answer, read by us rather than
// by libcups: libcups keeps whatever a scheduler sends, and an answer that
// never ends, or one of a million tiny attributes, would take the memory.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <functional>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

namespace ippexchange {
// No answer is read past this many bytes.
inline constexpr std::size_t largestAnswer = 4u << 20;
// Nor taken with more parts than this (groups, attributes and values each
// count one): libcups spends about a hundred bytes on each part however
// small it is sent, so this bounds the memory of one answer, not only its
// bytes. The largest real answers (a printer's whole media database) have a
// few thousand.
inline constexpr int mostParts = 50000;

// The number of parts of one IPP message (an answer: header, attributes,
// end), or -1 when it is cut short, runs on past its end, or has more parts
// than `most`. Linear in the bytes, allocates nothing.
int partsOf(QByteArrayView message, int most = mostParts);

// An answer read from memory as libcups reads it, once it has passed
// partsOf; owned by the caller. Nothing for a malformed one.
ipp_t* parse(const QByteArray& message);

// Sends the request (freed here) on the connection, with the document after
// it if there is one, and reads the answer, at most `largest` bytes. The
// answer (owned by the caller), or nothing; `broken` is set when the
// connection is of no more use.
struct Sending {
    // Told once the request has gone (libcups may have connected again for
    // it, on another socket), before the answer is waited for.
    std::function<void()> gone;
    // Set once the whole document has left for the scheduler.
    bool documentLeft = false;
};
ipp_t* ask(http_t* http, ipp_t* request, const char* resource, const QByteArray& document,
           std::size_t largest, bool& broken, Sending* sending = nullptr);
} // namespace ippexchange
