#include "cupsqueue.h"

#include "cupslibrary.h"
#include "hostlookup.h"
#include "ippexchange.h"
#include "lpoptions.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <thread>

// Names of options are the same whatever the case of their ASCII letters, as in libcups.
QString QueueInfo::option(const QString& key) const {
    for (const auto& [k, v] : options)
        if (lpoptions::sameName(k.toUtf8(), key.toUtf8()))
            return v;
    return {};
}

void QueueInfo::setOption(const QString& key, const QString& value) {
    for (auto& [k, v] : options)
        if (lpoptions::sameName(k.toUtf8(), key.toUtf8())) {
            v = value;
            return;
        }
    options.append({key, value});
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
std::optional<QueuePaper> paperOf(const QueueInfo& queue, ipp_t* attributes) {
    QByteArray chosen = queue.option(QStringLiteral("media")).toUtf8();
    if (chosen.isEmpty())
        chosen = queue.option(QStringLiteral("PageSize")).toUtf8();
    const char* wanted = chosen.isEmpty() ? nullptr : chosen.constData();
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

// A request by the user running the counter about what `uri` names (a
// printer or a job; nothing for the scheduler itself), asking for `wanted`.
ipp_t* newRequest(ipp_op_t operation, const char* uriAttribute, const char* uri,
                  std::initializer_list<const char*> wanted = {}) {
    ipp_t* request = cups().ippNewRequest(operation);
    if (uriAttribute)
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriAttribute, nullptr, uri);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        cups().cupsUser());
    if (wanted.size())
        cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             int(wanted.size()), nullptr, wanted.begin());
    return request;
}

// The scheduler's own address of a printer or a job ("/printers/%s", name).
template <typename Name>
QByteArray localUri(const char* path, Name name) {
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                            path, name);
    return QByteArray(uri);
}

QByteArray printerUri(const QByteArray& queue) {
    return localUri("/printers/%s", queue.constData());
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

ipp_t* CupsQueue::ask(ipp_t* request, const char* resource, const QByteArray& document) {
    if (!m_http || m_cut || m_broken) {
        cups().ippDelete(request);
        return nullptr;
    }
    return ippexchange::ask(m_http, request, resource, document, largestAnswer, m_broken);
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

ipp_t* CupsQueue::paperAttributes(const QueueInfo& queue) {
    // libcups's own way to these (cupsCopyDestInfo) sleeps for up to half a
    // minute at a time while the scheduler says it is busy, deaf to a cut.
    constexpr int busyTries = 5;
    const QByteArray supported = queue.option(QStringLiteral("printer-uri-supported")).toUtf8();
    if (supported.isEmpty())
        return nullptr;
    for (int attempt = 1; !m_cut; ++attempt) {
        ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
                                    supported.constData(), {"media-default", "media-col-database"});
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
    ipp_t* request = newRequest(IPP_OP_CREATE_JOB, "printer-uri", printerUri(queue).constData());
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

bool CupsQueue::sendDocument(const QByteArray& queue, int job, const QByteArray& title,
                             const char* format, const QByteArray& document) {
    // As libcups's cupsStartDocument and cupsFinishDocument, in one request
    // of known length whose answer is read here.
    ipp_t* request =
        newRequest(IPP_OP_SEND_DOCUMENT, "printer-uri", printerUri(queue).constData());
    cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                        title.constData());
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                        format);
    cups().ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
    const QByteArray resource = QByteArrayLiteral("/printers/") + queue;
    ipp_t* response = ask(request, resource.constData(), document);
    const bool sent = succeeded(response);
    cups().ippDelete(response);
    return sent;
}

std::optional<QueueInfo> CupsQueue::describe(const QByteArray& name) {
    // The queue's description as lpstat shows it: every "-default" attribute
    // is an option under its plain name (talvirek-columns, media), the rest
    // under their own. The scheduler's default (no name) answers with its
    // description too: one question either way.
    const std::initializer_list<const char*> wanted = {
        "printer-defaults", "printer-make-and-model", "printer-name", "printer-uri-supported"};
    ipp_t* request =
        name.isEmpty()
            ? newRequest(IPP_OP_CUPS_GET_DEFAULT, nullptr, nullptr, wanted)
            : newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printerUri(name).constData(),
                         wanted);
    ipp_t* response = ask(request, "/");
    if (!succeeded(response)) {
        cups().ippDelete(response);
        return std::nullopt;
    }
    QueueInfo info;
    for (ipp_attribute_t* a = cups().ippFirstAttribute(response); a;
         a = cups().ippNextAttribute(response)) {
        const char* attribute = cups().ippGetName(a);
        if (!attribute || cups().ippGetGroupTag(a) != IPP_TAG_PRINTER)
            continue;
        QByteArray key(attribute);
        if (key.endsWith("-default"))
            key.chop(8);
        char value[2048];
        cups().ippAttributeString(a, value, sizeof value);
        info.setOption(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    cups().ippDelete(response);
    info.name = info.option(QStringLiteral("printer-name"));
    if (info.name.isEmpty())
        return std::nullopt;
    return info;
}

std::optional<QueueInfo> CupsQueue::defaultQueue() {
    if (!m_http || m_cut)
        return std::nullopt;
    // The user's own choice first, as lp makes it; then the scheduler's.
    lpoptions::Destination chosen;
    if (const auto mine = lpoptions::userDefault())
        chosen = *mine;
    std::optional<QueueInfo> info = describe(chosen.name);
    if (!info || m_cut)
        return std::nullopt;
    chosen.name = info->name.toUtf8();
    for (const auto& [key, value] : lpoptions::optionsFor(chosen))
        info->setOption(QString::fromUtf8(key), QString::fromUtf8(value));
    // CUPS names a queue without a driver this way: what it is sent, it prints as it is.
    info->raw = info->option(QStringLiteral("printer-make-and-model")) == u"Local Raw Printer";
    return info;
}

void CupsQueue::readPaper(QueueInfo& queue) {
    if (queue.raw || !m_http || m_cut)
        return;
    if (ipp_t* attributes = paperAttributes(queue)) {
        if (const auto paper = paperOf(queue, attributes))
            queue.paper = *paper;
        cups().ippDelete(attributes);
    }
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
    const QByteArray uri = printerUri(queue);
    bool broken = false;
    auto cancel = [&](int id) {
        ipp_t* r = newRequest(IPP_OP_CANCEL_JOB, "printer-uri", uri.constData());
        cups().ippAddInteger(r, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        cups().ippDelete(ippexchange::ask(http, r, "/jobs/", {}, largestAnswer, broken));
    };
    if (job > 0) {
        cancel(job);
    } else {
        ipp_t* r = newRequest(IPP_OP_GET_JOBS, "printer-uri", uri.constData(),
                              {"job-id", "job-k-octets", "job-name", "time-at-creation"});
        cups().ippAddBoolean(r, IPP_TAG_OPERATION, "my-jobs", 1);
        ipp_t* jobs = ippexchange::ask(http, r, "/", {}, largestAnswer, broken);
        // The answer lists each job's attributes in a group of their own.
        QList<int> ours;
        int id = 0, octets = -1, created = 0;
        QByteArray name;
        auto take = [&] {
            if (id > 0 && octets == 0 && created >= since - 1 && name == title)
                ours.append(id);
            id = 0, octets = -1, created = 0;
            name.clear();
        };
        for (ipp_attribute_t* a = jobs ? cups().ippFirstAttribute(jobs) : nullptr; a;
             a = cups().ippNextAttribute(jobs)) {
            const char* attribute = cups().ippGetName(a);
            if (!attribute) {
                take(); // a separator between two jobs
                continue;
            }
            if (std::strcmp(attribute, "job-id") == 0)
                id = cups().ippGetInteger(a, 0);
            else if (std::strcmp(attribute, "job-k-octets") == 0)
                octets = cups().ippGetInteger(a, 0);
            else if (std::strcmp(attribute, "time-at-creation") == 0)
                created = cups().ippGetInteger(a, 0);
            else if (std::strcmp(attribute, "job-name") == 0)
                name = cups().ippGetString(a, 0, nullptr);
        }
        take();
        cups().ippDelete(jobs);
        for (const int abandoned : ours)
            if (!broken)
                cancel(abandoned);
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
    const bool sent = sendDocument(name, job, jobTitle, format, document);
    if (!sent)
        cancelAbandoned(name, job, jobTitle, asked);
    return sent ? job : 0;
}

bool CupsQueue::follow(const QueueInfo& queue, int job, const QString& title) {
    // Asked every fifth of a second: a healthy printer is done in a moment.
    constexpr std::chrono::milliseconds poll{200};
    const QByteArray uri = localUri("/jobs/%d", job);
    while (!m_cut) {
        ipp_t* request =
            newRequest(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri.constData(), {"job-state"});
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
