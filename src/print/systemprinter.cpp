#include "printworker.h"
#include "receiptprinter.h"

SystemPrinter::SystemPrinter()
    : m_worker(std::make_unique<PrintWorker>()) {}

SystemPrinter::~SystemPrinter() = default;

bool SystemPrinter::finish(std::chrono::milliseconds bound) {
    return m_worker->finish(bound);
}

void SystemPrinter::print(const QString& text) {
    m_worker->enqueue(text);
}
