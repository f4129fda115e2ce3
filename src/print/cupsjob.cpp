#include "cupsjob.h"

#include "cupsconnection.h"
#include "cupslibrary.h"
#include "cupsqueue.h"
#include "jobcancel.h"
#include "printerstate.h"

#include <cstring>
#include <ctime>
#include <thread>

namespace {
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

using Clock = std::chrono::steady_clock;

// The backends' messages are in the job's language: our jobs ask for
// English, whatever the counter's locale, so that the messages can be read.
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
        // A job stopped (its filter failed) waits for someone to start it again.
        if (*printer != PrinterState::Working || state == IPP_JSTATE_STOPPED) {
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
            jobcancel::cancel(connection, name, 0, jobTitle, asked);
        return ReceiptOutcome::NotPrinted;
    }
    if (!sendDocument(connection, name, job, jobTitle, format, document)) {
        // A document that did not leave whole cannot print; one that left
        // whole and whose answer was lost may, unless the cancel says otherwise.
        const bool cancelled = jobcancel::cancel(connection, name, job, jobTitle, asked);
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
    return jobcancel::cancel(connection, name, job, jobTitle, asked) ? ReceiptOutcome::NotPrinted
                                                                     : ReceiptOutcome::Unconfirmed;
}

} // namespace cupsjob
