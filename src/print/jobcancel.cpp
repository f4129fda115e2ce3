#include "jobcancel.h"

#include "cupsconnection.h"
#include "cupslibrary.h"

#include <QList>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

// Cuts a connection once its time is up, unless the work on it ended first.
class CutAt {
public:
    CutAt(CupsConnection& connection, std::chrono::milliseconds after)
        : m_thread([this, &connection, after] {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, after, [this] { return m_done; }))
                connection.cut();
        }) {}
    ~CutAt() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    CutAt(const CutAt&) = delete;
    CutAt& operator=(const CutAt&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread; // last: it starts once the rest exists
};

// The jobs of ours on the queue that were begun since `since` under this
// title and have no document yet: a Create-Job whose answer was lost.
QList<int> abandonedJobs(CupsConnection& connection, const QByteArray& queue,
                         const QByteArray& title, time_t since) {
    ipp_t* request = CupsConnection::newRequest(
        IPP_OP_GET_JOBS, "printer-uri", CupsConnection::printerUri(queue).constData(),
        {"job-id", "job-k-octets", "job-name", "time-at-creation"});
    cups().ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ipp_t* jobs = connection.ask(request, "/");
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
    return ours;
}

} // namespace

namespace jobcancel {

// Cancels the job (job 0: those abandonedJobs finds) on a connection of its
// own, within cancelBound however the scheduler answers. True once the
// scheduler said the job is cancelled, or that it no longer has it to print.
bool cancel(const CupsConnection& like, const QByteArray& queue, int job, const QByteArray& title,
            time_t since) {
    CupsConnection connection;
    CutAt bound(connection, jobcancel::bound);
    if (!connection.connectLike(like, std::chrono::seconds(2)))
        return false;
    const QList<int> jobs =
        job > 0 ? QList<int>{job} : abandonedJobs(connection, queue, title, since);
    bool cancelled = connection.usable();
    for (const int id : jobs) {
        ipp_t* request = CupsConnection::newRequest(IPP_OP_CANCEL_JOB, "printer-uri",
                                                    CupsConnection::printerUri(queue).constData());
        cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        ipp_t* answer = connection.ask(request, "/jobs/");
        // "Not possible": it is done already, one way or the other; not
        // found: the scheduler keeps no more of it.
        const int status = answer ? int(cups().ippGetStatusCode(answer)) : -1;
        cancelled = cancelled &&
                    (CupsConnection::succeeded(answer) || status == IPP_STATUS_ERROR_NOT_FOUND);
        cups().ippDelete(answer);
    }
    return cancelled && !connection.cutOff();
}

} // namespace jobcancel
