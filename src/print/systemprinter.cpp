#include "systemprinter.h"

#include "printworker.h"

#include <QMetaObject>

SystemPrinter::SystemPrinter()
    : m_worker(std::make_unique<PrintWorker>([this](bool printed) {
        // Queued to the printer's own thread; dropped once the printer is gone.
        QMetaObject::invokeMethod(
            &m_here, [this, printed] { tell(printed); }, Qt::QueuedConnection);
    })) {}

SystemPrinter::~SystemPrinter() = default;

bool SystemPrinter::finish(std::chrono::milliseconds bound) {
    return m_worker->finish(bound);
}

void SystemPrinter::print(const QString& text) {
    m_worker->enqueue(text);
}
