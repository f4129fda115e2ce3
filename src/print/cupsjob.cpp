#include "cupsjob.h"

#include "cupsconnection.h"
#include "cupslibrary.h"
#include "cupsqueue.h"

#include <QByteArrayView>

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

namespace {
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

using Clock = std::chrono::steady_clock;

// What the printer's state says of a receipt waiting for it.
enum class PrinterState {
    Working,     // printing, or about to
    Connecting,  // its backend is still reaching the device
    Unreachable, // its backend could not reach the device: nothing of the job went
    Holding,     // out of paper, jammed, open, offline: it may hold part of the job
    Stopped,     // the queue is stopped
};

// CUPS's own backends say they cannot reach the printer in these words (the
// job asks for English, so that they are these) and no keyword with them.
constexpr const char* unreachableMessages[] = {
    "The printer may not exist or is unavailable at this time.",
    "The printer is unreachable at this time.",
    "The printer is in use.",
    "The printer is not responding.",
};

// Printer state reasons, with their severity suffix taken off, that hold a job.
struct Reason {
    const char* keyword;
    PrinterState state;
};
constexpr Reason holdingReasons[] = {
    {"connecting-to-device", PrinterState::Connecting},
    {"offline", PrinterState::Holding},
    {"media-empty", PrinterState::Holding},
    {"media-needed", PrinterState::Holding},
    {"media-jam", PrinterState::Holding},
    {"door-open", PrinterState::Holding},
    {"cover-open", PrinterState::Holding},
    {"paused", PrinterState::Stopped},
    {"shutdown", PrinterState::Stopped},
};

QByteArrayView withoutSeverity(QByteArrayView reason) {
    for (const char* suffix : {"-error", "-warning", "-report"})
        if (reason.endsWith(suffix))
            return reason.chopped(qsizetype(std::strlen(suffix)));
    return reason;
}

// The state of the printer as the scheduler reports it now, or nothing
// when it does not answer.
std::optional<PrinterState> printerState(CupsConnection& connection, const QByteArray& queue) {
    ipp_t* answer =
        connection.ask(CupsConnection::newRequest(
                           IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
                           CupsConnection::printerUri(queue).constData(),
                           {"printer-state", "printer-state-reasons", "printer-state-message"}),
                       "/");
    if (!CupsConnection::succeeded(answer)) {
        cups().ippDelete(answer);
        return std::nullopt;
    }
    PrinterState state = PrinterState::Working;
    auto worse = [&state](PrinterState s) { state = std::max(state, s); };
    if (cups().ippGetInteger(cups().ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM), 0) ==
        IPP_PSTATE_STOPPED)
        worse(PrinterState::Stopped);
    ipp_attribute_t* reasons =
        cups().ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; i < cups().ippGetCount(reasons); ++i) {
        const char* text = cups().ippGetString(reasons, i, nullptr);
        const QByteArrayView reason = withoutSeverity(text ? text : "");
        for (const Reason& r : holdingReasons)
            if (reason == r.keyword)
                worse(r.state);
    }
    if (const char* message = cups().ippGetString(
            cups().ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT), 0, nullptr))
        for (const char* unreachable : unreachableMessages)
            if (std::strcmp(message, unreachable) == 0)
                worse(PrinterState::Unreachable);
    cups().ippDelete(answer);
    return state;
}

// The paths of the backends' messages are in the job's language: ours are
// asked in English, whatever the counter's locale, so that they can be read.
void inEnglish(ipp_t* request) {
    ipp_attribute_t* language =
        cups().ippFindAttribute(request, "attributes-natural-language", IPP_TAG_LANGUAGE);
    if (language)
        cups().ippSetString(request, &language, 0, "en");
}

// Asks for a job on the queue; its number, or 0. `maybeMade` is set when
// the scheduler had the request but its answer did not come whole.
int createJob(CupsConnection& connection, const QueueInfo& queue, const QByteArray& title,
              bool& maybeMade) {
    const QByteArray name = queue.name.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    if (!queue.raw && !queue.paper.media.isEmpty())
        count =
            cups().cupsAddOption("media", queue.paper.media.toUtf8().constData(), count, &options);
    // The request itself, as libcups's cupsCreateJob once made it: today that
    // asks for the queue's whole description first, the way that sleeps
    // through "busy".
    ipp_t* request = CupsConnection::newRequest(IPP_OP_CREATE_JOB, "printer-uri",
                                                CupsConnection::printerUri(name).constData());
    inEnglish(request);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                        title.constData());
    cups().cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cups().cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    cups().cupsFreeOptions(count, options);
    const QByteArray resource = QByteArrayLiteral("/printers/") + name;
    ipp_t* answer = connection.ask(request, resource.constData());
    const int job =
        CupsConnection::succeeded(answer)
            ? cups().ippGetInteger(cups().ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER), 0)
            : 0;
    maybeMade = !answer;
    cups().ippDelete(answer);
    return job;
}

// Sends the job's one document, as libcups's cupsStartDocument and
// cupsFinishDocument in one request of known length; whether the scheduler took it.
bool sendDocument(CupsConnection& connection, const QByteArray& queue, int job,
                  const QByteArray& title, const char* format, const QByteArray& document) {
    ipp_t* request = CupsConnection::newRequest(IPP_OP_SEND_DOCUMENT, "printer-uri",
                                                CupsConnection::printerUri(queue).constData());
    cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                        title.constData());
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                        format);
    cups().ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
    const QByteArray resource = QByteArrayLiteral("/printers/") + queue;
    ipp_t* answer = connection.ask(request, resource.constData(), document);
    const bool sent = CupsConnection::succeeded(answer);
    cups().ippDelete(answer);
    return sent;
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

// Cancels the job (job 0: those abandonedJobs finds) on a connection of its
// own, within cancelBound however the scheduler answers. True once the
// scheduler said the job is cancelled, or that it no longer has it to print.
bool cancel(const CupsConnection& like, const QByteArray& queue, int job, const QByteArray& title,
            time_t since) {
    CupsConnection connection;
    CutAt bound(connection, cupsjob::cancelBound);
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

enum class Followed { Completed, Ended, GivenUp };
struct Following {
    Followed how = Followed::GivenUp;
    bool mayBeAtPrinter = false; // given up while the printer may hold some of it
};

Following follow(CupsConnection& connection, const QueueInfo& queue, int job) {
    // Asked every fifth of a second: a healthy printer is done in a moment.
    constexpr std::chrono::milliseconds poll{200};
    const QByteArray jobUri = CupsConnection::jobUri(job);
    const QByteArray name = queue.name.toUtf8();
    Clock::time_point faultSince{}; // the epoch: no fault standing
    int reachedPolls = 0;           // in a row, printing with the device reached
    Following result;
    while (connection.usable()) {
        ipp_t* answer =
            connection.ask(CupsConnection::newRequest(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri",
                                                      jobUri.constData(), {"job-state"}),
                           "/");
        const int status = answer ? int(cups().ippGetStatusCode(answer)) : -1;
        const int state = CupsConnection::succeeded(answer)
                              ? cups().ippGetInteger(
                                    cups().ippFindAttribute(answer, "job-state", IPP_TAG_ENUM), 0)
                              : 0;
        cups().ippDelete(answer);
        // A scheduler that keeps no job history forgets a job as soon as it
        // is done: it had the whole document, so it printed.
        if (status == IPP_STATUS_ERROR_NOT_FOUND || state == IPP_JSTATE_COMPLETED)
            return {Followed::Completed, false};
        if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED)
            return {Followed::Ended, false};
        if (state == 0)
            break; // no answer about it: given up like any other fault
        const auto printer = printerState(connection, name);
        if (!printer)
            break;
        const bool printing = state == IPP_JSTATE_PROCESSING;
        const bool deviceReached =
            *printer == PrinterState::Working || *printer == PrinterState::Holding;
        // Twice in a row: a backend says it is connecting a moment after it starts.
        reachedPolls = printing && deviceReached ? reachedPolls + 1 : 0;
        if (reachedPolls >= 2 || (printing && *printer == PrinterState::Holding))
            result.mayBeAtPrinter = true;
        if (*printer != PrinterState::Working) {
            const auto now = Clock::now();
            if (faultSince == Clock::time_point{})
                faultSince = now;
            else if (now - faultSince >= cupsjob::standingFault)
                return result;
        } else {
            faultSince = {};
        }
        for (auto waited = std::chrono::milliseconds(0); waited < poll && !connection.cutOff();
             waited += std::chrono::milliseconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return result;
}
} // namespace

namespace cupsjob {

ReceiptOutcome print(CupsConnection& connection, const QueueInfo& queue, const QByteArray& document,
                     const char* format, const QString& title) {
    if (!connection.usable())
        return ReceiptOutcome::NotPrinted;
    const QByteArray name = queue.name.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    const time_t asked = time(nullptr);
    bool maybeMade = false;
    const int job = createJob(connection, queue, jobTitle, maybeMade);
    if (job <= 0) {
        // A job made without its answer would wait as "incoming" for a
        // quarter of an hour; it has no document, so it prints nothing.
        if (maybeMade)
            cancel(connection, name, 0, jobTitle, asked);
        return ReceiptOutcome::NotPrinted;
    }
    if (!sendDocument(connection, name, job, jobTitle, format, document)) {
        // A document that did not leave whole cannot print; one that left
        // whole and whose answer was lost may, unless the cancel says otherwise.
        const bool cancelled = cancel(connection, name, job, jobTitle, asked);
        return cancelled || !connection.documentLeft() ? ReceiptOutcome::NotPrinted
                                                       : ReceiptOutcome::Unconfirmed;
    }
    const Following followed = follow(connection, queue, job);
    if (followed.how == Followed::Completed)
        return ReceiptOutcome::Printed;
    if (followed.how == Followed::Ended)
        return ReceiptOutcome::NotPrinted;
    // Given up. What the printer may hold already cannot be called back:
    // the job is left to finish, and the cashier told it is not confirmed.
    if (followed.mayBeAtPrinter)
        return ReceiptOutcome::Unconfirmed;
    return cancel(connection, name, job, jobTitle, asked) ? ReceiptOutcome::NotPrinted
                                                          : ReceiptOutcome::Unconfirmed;
}

} // namespace cupsjob
