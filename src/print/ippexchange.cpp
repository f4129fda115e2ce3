#include "ippexchange.h"

#include "cupslibrary.h"

#include <cstring>

namespace {
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

// Hands ippReadIO the message from memory, as much as it asks for.
struct MemoryReading {
    const QByteArray* message;
    qsizetype at = 0;
};
ssize_t readMemory(void* context, ipp_uchar_t* buffer, std::size_t bytes) {
    auto* reading = static_cast<MemoryReading*>(context);
    const qsizetype left = reading->message->size() - reading->at;
    const qsizetype n = std::min<qsizetype>(left, qsizetype(bytes));
    if (n <= 0)
        return -1;
    std::memcpy(buffer, reading->message->constData() + reading->at, std::size_t(n));
    reading->at += n;
    return ssize_t(n);
}

// The whole body of the answer now on the connection, at most `largest`
// bytes; false when it is longer or the connection fails first.
bool readBody(http_t* http, std::size_t largest, QByteArray& body) {
    char buffer[32768];
    for (;;) {
        const ssize_t n = cups().httpRead2(http, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 || std::size_t(body.size()) + std::size_t(n) > largest)
            return false;
        body.append(buffer, n);
    }
}
} // namespace

namespace ippexchange {

int partsOf(QByteArrayView message, int most) {
    // version (2), status (2), request-id (4), then tags up to end-of-attributes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    const qsizetype size = message.size();
    qsizetype at = 8;
    int parts = 0;
    auto twoBytes = [&](qsizetype i) { return (qsizetype(bytes[i]) << 8) | bytes[i + 1]; };
    while (at < size) {
        const unsigned char tag = bytes[at++];
        if (tag == 0x03) // end-of-attributes: nothing may follow in an answer
            return at == size ? parts : -1;
        if (++parts > most)
            return -1;
        if (tag < 0x10) // a group begins
            continue;
        if (tag == 0x7f) { // an extended tag: four more bytes of it
            if (size - at < 4)
                return -1;
            at += 4;
        }
        // name-length, name, value-length, value
        if (size - at < 2)
            return -1;
        const qsizetype nameLength = twoBytes(at);
        at += 2;
        if (size - at < nameLength + 2)
            return -1;
        at += nameLength;
        const qsizetype valueLength = twoBytes(at);
        at += 2;
        if (size - at < valueLength)
            return -1;
        at += valueLength;
    }
    return -1; // no end-of-attributes
}

ipp_t* parse(const QByteArray& message) {
    if (partsOf(message) < 0)
        return nullptr;
    ipp_t* answer = cups().ippNew();
    MemoryReading reading{&message};
    ipp_state_t state = IPP_STATE_IDLE;
    while ((state = cups().ippReadIO(&reading, readMemory, 1, nullptr, answer)) != IPP_STATE_DATA)
        if (state == IPP_STATE_ERROR) {
            cups().ippDelete(answer);
            return nullptr;
        }
    return answer;
}

ipp_t* ask(http_t* http, ipp_t* request, const char* resource, const QByteArray& document,
           std::size_t largest, bool& broken, Sending* sending) {
    // As libcups's cupsDoIORequest, the answer read here. A log-in asked for
    // is refused by the connection's password callback.
    http_status_t status = cups().cupsSendRequest(
        http, request, resource, cups().ippLength(request) + std::size_t(document.size()));
    cups().ippDelete(request);
    if (status == HTTP_STATUS_CONTINUE && !document.isEmpty())
        status =
            cups().cupsWriteRequestData(http, document.constData(), std::size_t(document.size()));
    if (sending && sending->gone)
        sending->gone();
    if (status != HTTP_STATUS_CONTINUE && status != HTTP_STATUS_OK) {
        broken = true;
        return nullptr;
    }
    if (sending)
        sending->documentLeft = !document.isEmpty();
    do
        status = cups().httpUpdate(http);
    while (status == HTTP_STATUS_CONTINUE);
    if (status != HTTP_STATUS_OK) {
        // Its body is not read (it may not end): the connection goes with it.
        broken = true;
        return nullptr;
    }
    QByteArray body;
    if (!readBody(http, largest, body)) {
        broken = true;
        return nullptr;
    }
    ipp_t* answer = parse(body);
    if (!answer)
        broken = true; // what came is no answer: nothing more on it is trusted
    return answer;
}

} // namespace ippexchange
