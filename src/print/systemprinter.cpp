#include "systemprinter.h"

#include "printworker.h"

#include <QMetaObject>

SystemPrinter::SystemPrinter()
    : m_worker(std::make_unique<PrintWorker>([this](ReceiptOutcome outcome) {
        // Queued to the printer's own thread; dropped once the printer is gone.
        QMetaObject::invokeMethod(
            &m_here, [this, outcome] { tell(outcome); }, Qt::QueuedConnection);
    })) {}

SystemPrinter::~SystemPrinter() = default;

bool SystemPrinter::finish(std::chrono::milliseconds bound) {
    return m_worker->finish(bound);
}

void SystemPrinter::print(const QString& text) {
    m_worker->enqueue(text);
}
