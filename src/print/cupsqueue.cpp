#include "cupsqueue.h"

#include "cupslibrary.h"
#include "hostlookup.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <thread>

QString QueueInfo::option(const QString& key) const {
    for (const auto& [k, v] : options)
        if (k == key)
            return v;
    return {};
}

namespace {
// Opened by connect(); nothing here runs before that has succeeded.
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

// Margins in hundredths of a millimetre, as IPP gives them.
struct Margins {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool borderless() const { return !left && !right && !top && !bottom; }
    int sum() const { return left + right + top + bottom; }
};

int collectionInteger(ipp_t* collection, const char* name) {
    return cups().ippGetInteger(cups().ippFindAttribute(collection, name, IPP_TAG_INTEGER), 0);
}

// The margins the queue lists for a paper of this size: the smallest that
// are not borderless (a size listed both ways prints with its margins).
std::optional<Margins> listedMargins(ipp_t* attributes, int width, int length) {
    ipp_attribute_t* database =
        cups().ippFindAttribute(attributes, "media-col-database", IPP_TAG_BEGIN_COLLECTION);
    std::optional<Margins> best;
    for (int i = 0; i < cups().ippGetCount(database); ++i) {
        ipp_t* media = cups().ippGetCollection(database, i);
        ipp_t* size = cups().ippGetCollection(
            cups().ippFindAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION), 0);
        if (!size || collectionInteger(size, "x-dimension") != width ||
            collectionInteger(size, "y-dimension") != length)
            continue;
        Margins m;
        m.left = collectionInteger(media, "media-left-margin");
        m.right = collectionInteger(media, "media-right-margin");
        m.top = collectionInteger(media, "media-top-margin");
        m.bottom = collectionInteger(media, "media-bottom-margin");
        if (!best || (best->borderless() && !m.borderless()) ||
            (best->borderless() == m.borderless() && m.sum() < best->sum()))
            best = m;
    }
    return best;
}

// The paper a receipt goes on: the user's own default (lpoptions -o media=...
// or PageSize=...), else the queue's default as the queue itself names it.
std::optional<QueuePaper> paperOf(cups_dest_t* dest, ipp_t* attributes) {
    const char* wanted = cups().cupsGetOption("media", dest->num_options, dest->options);
    if (!wanted)
        wanted = cups().cupsGetOption("PageSize", dest->num_options, dest->options);
    if (!wanted)
        wanted = cups().ippGetString(
            cups().ippFindAttribute(attributes, "media-default", IPP_TAG_ZERO), 0, nullptr);
    if (!wanted || !*wanted)
        return std::nullopt;
    pwg_media_t* known = cups().pwgMediaForPWG(wanted);
    if (!known)
        known = cups().pwgMediaForPPD(wanted);
    if (!known)
        known = cups().pwgMediaForLegacy(wanted);
    if (!known || known->width <= 0 || known->length <= 0)
        return std::nullopt;
    QueuePaper paper; // a size the queue does not list keeps the usual margins
    paper.media = QString::fromUtf8(known->pwg);
    paper.width = known->width / 100.0;
    paper.length = known->length / 100.0;
    if (const auto margins = listedMargins(attributes, known->width, known->length)) {
        paper.left = margins->left / 100.0;
        paper.right = margins->right / 100.0;
        paper.top = margins->top / 100.0;
        paper.bottom = margins->bottom / 100.0;
    }
    if (!receiptFits(paper))
        return std::nullopt;
    return paper;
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

// Nothing in printing asks anyone for anything: a scheduler that wants a
// log-in gets none, and the receipt fails like any other.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}
} // namespace

bool receiptFits(const QueuePaper& paper) {
    // Narrower than the narrowest roll, or a sheet no printer takes; and
    // room for at least a line of text across and down.
    constexpr double narrowest = 40, largest = 1500, lineAcross = 30, lineDown = 10;
    const double across = paper.width - paper.left - paper.right;
    const double down = paper.length - paper.top - paper.bottom;
    return paper.width >= narrowest && paper.width <= largest && paper.length >= narrowest &&
           paper.length <= largest && paper.left >= 0 && paper.right >= 0 && paper.top >= 0 &&
           paper.bottom >= 0 && across >= lineAcross && down >= lineDown;
}

CupsQueue::~CupsQueue() {
    std::lock_guard guard(m_lock);
    if (m_http)
        cups().httpClose(m_http);
    if (m_cutFd >= 0)
        ::close(m_cutFd);
}

bool CupsQueue::succeeded(ipp_t* response) {
    return response && cups().ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

ipp_t* CupsQueue::ask(ipp_t* request, const char* resource) {
    // As libcups's cupsDoRequest, but reading the answer ourselves: libcups
    // keeps whatever a scheduler sends, and an answer that never ends would
    // take the memory. A log-in asked for is refused by our password callback.
    if (!m_http || m_cut || m_broken) {
        cups().ippDelete(request);
        return nullptr;
    }
    http_status_t status =
        cups().cupsSendRequest(m_http, request, resource, cups().ippLength(request));
    cups().ippDelete(request);
    if (status != HTTP_STATUS_CONTINUE && status != HTTP_STATUS_OK) {
        m_broken = true;
        return nullptr;
    }
    do
        status = cups().httpUpdate(m_http);
    while (status == HTTP_STATUS_CONTINUE);
    if (status != HTTP_STATUS_OK) {
        // Its body is not read (it may not end): the connection goes with it.
        m_broken = true;
        return nullptr;
    }
    ipp_t* response = cups().ippNew();
    BoundedReading reading{m_http, largestAnswer};
    ipp_state_t state = IPP_STATE_IDLE;
    while ((state = cups().ippReadIO(&reading, readBounded, 1, nullptr, response)) !=
           IPP_STATE_DATA)
        if (state == IPP_STATE_ERROR)
            break;
    if (state == IPP_STATE_ERROR) {
        cups().ippDelete(response);
        m_broken = true;
        return nullptr;
    }
    return response;
}

int CupsQueue::keepWaiting(http_t*, void*) {
    // Called on the printing thread once a whole wait has passed without a
    // byte from the scheduler: that is the silence limit.
    return 0;
}

bool CupsQueue::connect() {
    if (!CupsLibrary::get())
        return false;
    // For this thread's requests: libcups would otherwise ask on the terminal.
    cups().cupsSetPasswordCB2(noPassword, nullptr);
    const auto host = numericHost(QByteArray(cups().cupsServer()),
                                  std::chrono::milliseconds(silenceLimit), m_cut);
    if (!host || m_cut)
        return false;
    m_host = *host;
    const int waitMs = int(std::chrono::milliseconds(silenceLimit).count());
    http_t* http = cups().httpConnect2(m_host.constData(), cups().ippPort(), nullptr, AF_UNSPEC,
                                       cups().cupsEncryption(), 1, waitMs, nullptr);
    if (!http)
        return false;
    cups().httpSetTimeout(http, double(silenceLimit.count()), keepWaiting, this);
    std::lock_guard guard(m_lock);
    m_http = http;
    m_cutFd = ::fcntl(cups().httpGetFd(http), F_DUPFD_CLOEXEC, 0);
    if (m_cut && m_cutFd >= 0)
        ::shutdown(m_cutFd, SHUT_RDWR); // cut while connecting
    return !m_cut && m_cutFd >= 0;
}

ipp_t* CupsQueue::paperAttributes(cups_dest_t* dest) {
    // libcups's own way to these (cupsCopyDestInfo) sleeps for up to half a
    // minute at a time while the scheduler says it is busy, deaf to a cut.
    constexpr int busyTries = 5;
    const char* uri =
        cups().cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    if (!uri)
        return nullptr;
    static const char* const wanted[] = {"media-default", "media-col-database"};
    for (int attempt = 1; !m_cut; ++attempt) {
        ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                            nullptr, cups().cupsUser());
        cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             int(std::size(wanted)), nullptr, wanted);
        ipp_t* response = ask(request, "/");
        if (succeeded(response))
            return response;
        const bool busy = response && cups().ippGetStatusCode(response) == IPP_STATUS_ERROR_BUSY;
        cups().ippDelete(response);
        if (!busy || attempt == busyTries)
            return nullptr;
        // Busy: asked again a second later, a few times.
        for (int tenth = 0; tenth < 10 && !m_cut; ++tenth)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

int CupsQueue::createJob(const QByteArray& queue, const QByteArray& title, int count,
                         cups_option_t* options) {
    // The request itself, as libcups's cupsCreateJob once made it: today that
    // asks for the queue's whole description first, the way that sleeps
    // through "busy".
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                            "/printers/%s", queue.constData());
    ipp_t* request = cups().ippNewRequest(IPP_OP_CREATE_JOB);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        cups().cupsUser());
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                        title.constData());
    cups().cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cups().cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    const QByteArray resource = QByteArrayLiteral("/printers/") + queue;
    ipp_t* response = ask(request, resource.constData());
    const int job =
        succeeded(response)
            ? cups().ippGetInteger(cups().ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0)
            : 0;
    cups().ippDelete(response);
    return job;
}

std::optional<QueueInfo> CupsQueue::defaultQueue() {
    if (!m_http || m_cut)
        return std::nullopt;
    cups_dest_t* dest = cups().cupsGetNamedDest(m_http, nullptr, nullptr);
    if (!dest)
        return std::nullopt;
    QueueInfo info;
    info.name = QString::fromUtf8(dest->name);
    for (int i = 0; i < dest->num_options; ++i)
        info.options.append(
            {QString::fromUtf8(dest->options[i].name), QString::fromUtf8(dest->options[i].value)});
    // CUPS names a queue without a driver this way: what it is sent, it prints as it is.
    const char* model =
        cups().cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
    info.raw = model && std::strcmp(model, "Local Raw Printer") == 0;
    if (!info.raw && !m_cut) {
        if (ipp_t* attributes = paperAttributes(dest)) {
            if (const auto paper = paperOf(dest, attributes))
                info.paper = *paper;
            cups().ippDelete(attributes);
        }
    }
    cups().cupsFreeDests(1, dest);
    if (m_cut)
        return std::nullopt;
    return info;
}

void CupsQueue::cancelAbandoned(const QByteArray& queue, int job, const QByteArray& title,
                                time_t since) const {
    http_t* http = cups().httpConnect2(m_host.constData(), cups().ippPort(), nullptr, AF_UNSPEC,
                                       cups().cupsEncryption(), 1, 2000, nullptr);
    if (!http)
        return;
    // Two seconds of silence and the cancel is given up too.
    cups().httpSetTimeout(
        http, 2.0, [](http_t*, void*) { return 0; }, nullptr);
    if (job > 0) {
        cups().cupsCancelJob2(http, queue.constData(), job, 0);
    } else {
        cups_job_t* jobs = nullptr;
        const int count =
            cups().cupsGetJobs2(http, &jobs, queue.constData(), 1, CUPS_WHICHJOBS_ACTIVE);
        for (int i = 0; i < count; ++i)
            if (jobs[i].size == 0 && jobs[i].creation_time >= since - 1 && jobs[i].title &&
                title == jobs[i].title)
                cups().cupsCancelJob2(http, queue.constData(), jobs[i].id, 0);
        cups().cupsFreeJobs(count, jobs);
    }
    cups().httpClose(http);
}

int CupsQueue::send(const QueueInfo& queue, const QByteArray& document, const char* format,
                    const QString& title) {
    if (!m_http || m_cut)
        return 0;
    const QByteArray name = queue.name.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    if (!queue.raw && !queue.paper.media.isEmpty())
        count =
            cups().cupsAddOption("media", queue.paper.media.toUtf8().constData(), count, &options);
    const time_t asked = time(nullptr);
    const int job = createJob(name, jobTitle, count, options);
    cups().cupsFreeOptions(count, options);
    if (job <= 0) {
        if (m_cut) // the answer may have been cut off after the job was made
            cancelAbandoned(name, 0, jobTitle, asked);
        return 0;
    }
    bool sent = false;
    if (cups().cupsStartDocument(m_http, name.constData(), job, jobTitle.constData(), format, 1) ==
        HTTP_STATUS_CONTINUE) {
        const bool written =
            cups().cupsWriteRequestData(m_http, document.constData(),
                                        std::size_t(document.size())) == HTTP_STATUS_CONTINUE;
        sent =
            cups().cupsFinishDocument(m_http, name.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE &&
            written;
    }
    if (!sent)
        cancelAbandoned(name, job, jobTitle, asked);
    return sent ? job : 0;
}

bool CupsQueue::follow(const QueueInfo& queue, int job, const QString& title) {
    // Asked every fifth of a second: a healthy printer is done in a moment.
    constexpr std::chrono::milliseconds poll{200};
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                            "/jobs/%d", job);
    static const char* const wanted[] = {"job-state"};
    while (!m_cut) {
        ipp_t* request = cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                            nullptr, cups().cupsUser());
        cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             int(std::size(wanted)), nullptr, wanted);
        ipp_t* response = ask(request, "/");
        const int state =
            succeeded(response)
                ? cups().ippGetInteger(cups().ippFindAttribute(response, "job-state", IPP_TAG_ENUM),
                                       0)
                : 0;
        cups().ippDelete(response);
        if (state == IPP_JSTATE_COMPLETED)
            return true;
        if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED)
            return false;
        if (state == 0)
            break; // no answer about it: given up like any other fault
        // Pending, held, processing or stopped: the printer may yet take it in time.
        for (auto waited = std::chrono::milliseconds(0); waited < poll && !m_cut;
             waited += std::chrono::milliseconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    cancelAbandoned(queue.name.toUtf8(), job, title.toUtf8(), 0);
    return false;
}

void CupsQueue::cut() {
    std::lock_guard guard(m_lock);
    m_cut = true;
    if (m_cutFd >= 0)
        ::shutdown(m_cutFd, SHUT_RDWR);
}
