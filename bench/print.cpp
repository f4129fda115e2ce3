// How soon a receipt is on its way, and how soon the cashier hears of a
// printer that is off, beside what the scheduler itself knows: the real
// printer of the program against a private CUPS scheduler, with raw queues
// made as the README says (socket://, no driver).
//
//   bench_print ROUNDS
//
// Each round prints one receipt to a receipt printer that reads at once, and
// one to a printer switched off (nothing on its port). It prints:
//   first_byte MS   (from the press to the first byte at the printer)
//   off_told MS  scheduler_knew MS  (from the press: the cashier told; the
//                 scheduler reporting the printer unreachable)
#include "privatecups.h"
#include "sockets.h"
#include "testcups.h"

#include "print/cupslibrary.h"
#include "print/systemprinter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
const QString receipt = u"TALVIREK\nEKMEK 1,00\nTOPLAM TUTAR : 1,00"_s;

// A listening loopback port; its number, and the socket in `fd`.
int listenOnLoopback(int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Waits in the event loop until `done`, for at most `ms`.
template <typename Done> bool waitFor(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Whether the scheduler says now that the queue's printer cannot be reached.
bool schedulerSaysUnreachable(const QByteArray& queue) {
    const CupsLibrary& cups = *CupsLibrary::get();
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                          "/printers/%s", queue.constData());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    const TestCups* asking = TestCups::get();
    ipp_t* answer = asking ? asking->cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/") : nullptr;
    const char* message = cups.ippGetString(
        cups.ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT), 0, nullptr);
    const bool processing =
        cups.ippGetInteger(cups.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM), 0) ==
        IPP_PSTATE_PROCESSING;
    // What the socket backend says when it cannot connect (lpstat -p -l shows it).
    const bool unreachable =
        processing && message &&
        (std::strcmp(message, "The printer may not exist or is unavailable at this time.") == 0 ||
         std::strcmp(message, "The printer is unreachable at this time.") == 0 ||
         std::strcmp(message, "The printer is in use.") == 0);
    cups.ippDelete(answer);
    return unreachable;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir root;
    const int port = freeLoopbackPort();
    const QString server = u"127.0.0.1:%1"_s.arg(port);
    if (!root.isValid() || port <= 0 || !useOnlyScheduler(root.path(), server))
        return 1;
    // The program's messages to the backends are in English whatever the
    // locale; the bench asks as the program does.
    qputenv("LANG", "C.UTF-8");
    PrivateCups cups(root.path(), server, root.path() + u"/cups.sock"_s);
    if (!cups.start()) {
        std::fprintf(stderr, "bench_print: the scheduler did not start\n");
        return 1;
    }
    int printerFd = -1;
    const int printerPort = listenOnLoopback(printerFd);
    const int offPort = freeLoopbackPort();
    for (const auto& [name, onPort] : {std::pair{u"fis"_s, printerPort}, {u"kapali"_s, offPort}})
        run(u"lpadmin"_s, {u"-p"_s, name, u"-E"_s, u"-v"_s, u"socket://127.0.0.1:%1"_s.arg(onPort),
                           u"-m"_s, u"raw"_s});
    if (!CupsLibrary::get())
        return 1;

    for (int round = 0; round < rounds; ++round) {
        // A printer that reads at once: the press to its first byte.
        run(u"lpadmin"_s, {u"-d"_s, u"fis"_s});
        {
            SystemPrinter printer;
            QElapsedTimer pressed;
            pressed.start();
            printer.print(receipt);
            qint64 firstByte = -1;
            std::thread reading([&] {
                pollfd p{printerFd, POLLIN, 0};
                if (::poll(&p, 1, 30000) <= 0)
                    return;
                const int client = ::accept(printerFd, nullptr, nullptr);
                char buffer[4096];
                pollfd c{client, POLLIN, 0};
                bool first = true;
                while (::poll(&c, 1, 5000) > 0) {
                    const ssize_t n = ::read(client, buffer, sizeof buffer);
                    if (first && n > 0) {
                        firstByte = pressed.elapsed();
                        first = false;
                    }
                    if (n <= 0)
                        break;
                }
                ::close(client);
            });
            reading.join();
            printer.finish(std::chrono::seconds(30));
            std::printf("first_byte %lld\n", firstByte);
        }
        // A printer switched off: the press to the cashier told, and to the
        // scheduler itself saying it cannot reach it.
        run(u"lpadmin"_s, {u"-d"_s, u"kapali"_s});
        {
            SystemPrinter printer;
            bool told = false;
            printer.onOutcome([&told](ReceiptOutcome) { told = true; });
            QElapsedTimer pressed;
            pressed.start();
            printer.print(receipt);
            qint64 knew = -1;
            while (!told && pressed.elapsed() < 90000) {
                if (knew < 0 && schedulerSaysUnreachable("kapali"))
                    knew = pressed.elapsed();
                waitFor([&told] { return told; }, 20);
            }
            std::printf("off_told %lld scheduler_knew %lld\n", told ? pressed.elapsed() : -1, knew);
            printer.finish(std::chrono::seconds(10));
        }
        std::fflush(stdout);
    }
    ::close(printerFd);
    return 0;
}
