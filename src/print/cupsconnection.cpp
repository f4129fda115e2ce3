#include "cupsconnection.h"

#include "cupslibrary.h"
#include "hostlookup.h"
#include "ippexchange.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

// Nothing in printing asks anyone for anything: a scheduler that wants a
// log-in gets none, and the receipt fails like any other.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// Called once a whole wait has passed without a byte from the scheduler:
// that is the limit.
int neverWaitMore(http_t*, void*) {
    return 0;
}

// The scheduler's own address of a printer or a job ("/printers/%s", name).
template <typename Name> QByteArray localUri(const char* path, Name name) {
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                            path, name);
    return QByteArray(uri);
}
} // namespace

CupsConnection::~CupsConnection() {
    std::lock_guard guard(m_lock);
    if (m_http)
        cups().httpClose(m_http);
    if (m_cutFd >= 0)
        ::close(m_cutFd);
}

bool CupsConnection::succeeded(ipp_t* answer) {
    return answer && cups().ippGetStatusCode(answer) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

ipp_t* CupsConnection::newRequest(int operation, const char* uriAttribute, const char* uri,
                                  std::initializer_list<const char*> wanted) {
    ipp_t* request = cups().ippNewRequest(ipp_op_t(operation));
    if (uriAttribute)
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriAttribute, nullptr, uri);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        cups().cupsUser());
    if (wanted.size())
        cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             int(wanted.size()), nullptr, wanted.begin());
    return request;
}

QByteArray CupsConnection::printerUri(const QByteArray& queue) {
    return localUri("/printers/%s", queue.constData());
}

QByteArray CupsConnection::jobUri(int job) {
    return localUri("/jobs/%d", job);
}

bool CupsConnection::connect(std::chrono::milliseconds silence) {
    if (!CupsLibrary::get())
        return false;
    // For this thread's requests: libcups would otherwise ask on the terminal.
    cups().cupsSetPasswordCB2(noPassword, nullptr);
    const auto host = numericHost(QByteArray(cups().cupsServer()), silence, m_cut);
    if (!host || m_cut)
        return false;
    m_host = *host;
    return open(silence);
}

bool CupsConnection::connectLike(const CupsConnection& other, std::chrono::milliseconds silence) {
    if (other.m_host.isEmpty() || !CupsLibrary::get())
        return false;
    cups().cupsSetPasswordCB2(noPassword, nullptr);
    m_host = other.m_host;
    return open(silence);
}

bool CupsConnection::open(std::chrono::milliseconds silence) {
    http_t* http = cups().httpConnect2(m_host.constData(), cups().ippPort(), nullptr, AF_UNSPEC,
                                       cups().cupsEncryption(), 1, int(silence.count()), nullptr);
    if (!http)
        return false;
    cups().httpSetTimeout(http, double(silence.count()) / 1000.0, neverWaitMore, nullptr);
    {
        std::lock_guard guard(m_lock);
        m_http = http;
    }
    followSocket();
    return !m_cut && m_cutFd >= 0;
}

void CupsConnection::followSocket() {
    const int socket = cups().httpGetFd(m_http);
    std::lock_guard guard(m_lock);
    if (socket == m_socket && m_cutFd >= 0)
        return;
    if (m_cutFd >= 0)
        ::close(m_cutFd);
    m_socket = socket;
    m_cutFd = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
    if (m_cut && m_cutFd >= 0)
        ::shutdown(m_cutFd, SHUT_RDWR); // cut while connecting
}

ipp_t* CupsConnection::ask(ipp_t* request, const char* resource, const QByteArray& document) {
    m_documentLeft = false;
    if (!usable()) {
        cups().ippDelete(request);
        return nullptr;
    }
    // libcups may connect again inside a request ("Connection: close", a
    // failed send): the cut then follows the new socket.
    ippexchange::Sending sending;
    sending.gone = [this] { followSocket(); };
    ipp_t* answer = ippexchange::ask(m_http, request, resource, document,
                                     ippexchange::largestAnswer, m_broken, &sending);
    m_documentLeft = sending.documentLeft;
    return answer;
}

void CupsConnection::cut() {
    std::lock_guard guard(m_lock);
    m_cut = true;
    if (m_cutFd >= 0)
        ::shutdown(m_cutFd, SHUT_RDWR);
}
