#include "ippexchange.h"

#include "cupslibrary.h"

namespace {
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

// Reads an answer for ippReadIO: all the bytes it asks for (it takes a short
// read for the end), and never more than the bytes left.
struct BoundedReading {
    http_t* http;
    std::size_t left;
};
ssize_t readBounded(void* context, ipp_uchar_t* buffer, std::size_t bytes) {
    auto* reading = static_cast<BoundedReading*>(context);
    if (bytes > reading->left)
        return -1;
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n =
            cups().httpRead2(reading->http, reinterpret_cast<char*>(buffer) + got, bytes - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    reading->left -= got;
    return got > 0 ? ssize_t(got) : -1;
}
} // namespace

namespace ippexchange {

ipp_t* ask(http_t* http, ipp_t* request, const char* resource, const QByteArray& document,
           std::size_t largest, bool& broken) {
    // As libcups's cupsDoIORequest, the answer read here. A log-in asked for
    // is refused by the connection's password callback.
    http_status_t status = cups().cupsSendRequest(
        http, request, resource, cups().ippLength(request) + std::size_t(document.size()));
    cups().ippDelete(request);
    if (status == HTTP_STATUS_CONTINUE && !document.isEmpty())
        status = cups().cupsWriteRequestData(http, document.constData(),
                                             std::size_t(document.size()));
    if (status != HTTP_STATUS_CONTINUE && status != HTTP_STATUS_OK) {
        broken = true;
        return nullptr;
    }
    do
        status = cups().httpUpdate(http);
    while (status == HTTP_STATUS_CONTINUE);
    if (status != HTTP_STATUS_OK) {
        // Its body is not read (it may not end): the connection goes with it.
        broken = true;
        return nullptr;
    }
    ipp_t* response = cups().ippNew();
    BoundedReading reading{http, largest};
    ipp_state_t state = IPP_STATE_IDLE;
    while ((state = cups().ippReadIO(&reading, readBounded, 1, nullptr, response)) !=
           IPP_STATE_DATA)
        if (state == IPP_STATE_ERROR)
            break;
    if (state == IPP_STATE_ERROR) {
        cups().ippDelete(response);
        broken = true;
        return nullptr;
    }
    return response;
}

} // namespace ippexchange
