#include "cupsqueue.h"

#include "hostlookup.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

QString QueueInfo::option(const QString& key) const {
    for (const auto& [k, v] : options)
        if (k == key)
            return v;
    return {};
}

namespace {
// The paper a receipt goes on: the user's own default (lpoptions -o media=...
// or PageSize=...), else the queue's default as the queue itself names it.
// (libcups's "media default" answers Letter for a driver queue that lists
// several sizes, whatever the queue's default.)
std::optional<QueuePaper> paperOf(http_t* http, cups_dest_t* dest, cups_dinfo_t* details) {
    const char* wanted = cupsGetOption("media", dest->num_options, dest->options);
    if (!wanted)
        wanted = cupsGetOption("PageSize", dest->num_options, dest->options);
    if (!wanted)
        wanted = ippGetString(cupsFindDestDefault(http, dest, details, "media"), 0, nullptr);
    if (!wanted || !*wanted)
        return std::nullopt;
    QueuePaper paper;
    cups_size_t size;
    if (cupsGetDestMediaByName(http, dest, details, wanted, CUPS_MEDIA_FLAGS_DEFAULT, &size) &&
        size.width > 0 && size.length > 0) {
        // CUPS gives hundredths of a millimetre.
        paper.media = QString::fromUtf8(size.media);
        paper.width = size.width / 100.0;
        paper.length = size.length / 100.0;
        paper.left = size.left / 100.0;
        paper.right = size.right / 100.0;
        paper.top = size.top / 100.0;
        paper.bottom = size.bottom / 100.0;
        return paper;
    }
    // A size the queue does not describe: its dimensions from its name, the usual margins.
    pwg_media_t* known = pwgMediaForPWG(wanted);
    if (!known)
        known = pwgMediaForPPD(wanted);
    if (!known)
        known = pwgMediaForLegacy(wanted);
    if (!known || known->width <= 0 || known->length <= 0)
        return std::nullopt;
    paper.media = QString::fromUtf8(known->pwg);
    paper.width = known->width / 100.0;
    paper.length = known->length / 100.0;
    return paper;
}
} // namespace

CupsQueue::~CupsQueue() {
    std::lock_guard guard(m_lock);
    if (m_http)
        httpClose(m_http);
    if (m_cutFd >= 0)
        ::close(m_cutFd);
}

int CupsQueue::keepWaiting(http_t*, void*) {
    // Called on the printing thread once a whole wait has passed without a
    // byte from the scheduler: that is the silence limit.
    return 0;
}

bool CupsQueue::connect() {
    const auto host =
        numericHost(QByteArray(cupsServer()), std::chrono::milliseconds(silenceLimit), m_cut);
    if (!host || m_cut)
        return false;
    m_host = *host;
    const int waitMs = int(std::chrono::milliseconds(silenceLimit).count());
    http_t* http = httpConnect2(m_host.constData(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                1, waitMs, nullptr);
    if (!http)
        return false;
    httpSetTimeout(http, double(silenceLimit.count()), keepWaiting, this);
    std::lock_guard guard(m_lock);
    m_http = http;
    m_cutFd = ::fcntl(httpGetFd(http), F_DUPFD_CLOEXEC, 0);
    if (m_cut && m_cutFd >= 0)
        ::shutdown(m_cutFd, SHUT_RDWR); // cut while connecting
    return !m_cut && m_cutFd >= 0;
}

std::optional<QueueInfo> CupsQueue::defaultQueue() {
    if (!m_http || m_cut)
        return std::nullopt;
    cups_dest_t* dest = cupsGetNamedDest(m_http, nullptr, nullptr);
    if (!dest)
        return std::nullopt;
    QueueInfo info;
    info.name = QString::fromUtf8(dest->name);
    for (int i = 0; i < dest->num_options; ++i)
        info.options.append(
            {QString::fromUtf8(dest->options[i].name), QString::fromUtf8(dest->options[i].value)});
    // CUPS names a queue without a driver this way: what it is sent, it prints as it is.
    const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
    info.raw = model && std::strcmp(model, "Local Raw Printer") == 0;
    if (!info.raw && !m_cut) {
        if (cups_dinfo_t* details = cupsCopyDestInfo(m_http, dest)) {
            if (const auto paper = paperOf(m_http, dest, details))
                info.paper = *paper;
            cupsFreeDestInfo(details);
        }
    }
    cupsFreeDests(1, dest);
    if (m_cut)
        return std::nullopt;
    return info;
}

void CupsQueue::cancelAbandoned(const QByteArray& queue, int job, const QByteArray& title,
                                time_t since) const {
    http_t* http = httpConnect2(m_host.constData(), ippPort(), nullptr, AF_UNSPEC,
                                cupsEncryption(), 1, 2000, nullptr);
    if (!http)
        return;
    // Two seconds of silence and the cancel is given up too.
    httpSetTimeout(
        http, 2.0, [](http_t*, void*) { return 0; }, nullptr);
    if (job > 0) {
        cupsCancelJob2(http, queue.constData(), job, 0);
    } else {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(http, &jobs, queue.constData(), 1, CUPS_WHICHJOBS_ACTIVE);
        for (int i = 0; i < count; ++i)
            if (jobs[i].size == 0 && jobs[i].creation_time >= since - 1 && jobs[i].title &&
                title == jobs[i].title)
                cupsCancelJob2(http, queue.constData(), jobs[i].id, 0);
        cupsFreeJobs(count, jobs);
    }
    httpClose(http);
}

bool CupsQueue::send(const QueueInfo& queue, const QByteArray& document, const char* format,
                     const QString& title) {
    if (!m_http || m_cut)
        return false;
    const QByteArray name = queue.name.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    if (!queue.raw && !queue.paper.media.isEmpty())
        count = cupsAddOption("media", queue.paper.media.toUtf8().constData(), count, &options);
    const time_t asked = time(nullptr);
    const int job = cupsCreateJob(m_http, name.constData(), jobTitle.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) {
        if (m_cut) // the answer may have been cut off after the job was made
            cancelAbandoned(name, 0, jobTitle, asked);
        return false;
    }
    bool sent = false;
    if (cupsStartDocument(m_http, name.constData(), job, jobTitle.constData(), format, 1) ==
        HTTP_STATUS_CONTINUE) {
        const bool written =
            cupsWriteRequestData(m_http, document.constData(), std::size_t(document.size())) ==
            HTTP_STATUS_CONTINUE;
        sent = cupsFinishDocument(m_http, name.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE &&
               written;
    }
    if (!sent)
        cancelAbandoned(name, job, jobTitle, asked);
    return sent;
}

void CupsQueue::cut() {
    std::lock_guard guard(m_lock);
    m_cut = true;
    if (m_cutFd >= 0)
        ::shutdown(m_cutFd, SHUT_RDWR);
}
