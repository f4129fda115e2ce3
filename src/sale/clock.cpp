/*
 * Supplies the machine's clock: one shared SystemClock, made on the first call, giving local time.
 */
#include "clock.h"

namespace {
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
} // namespace

const Clock& Clock::machine() {
    static const SystemClock clock;
    return clock;
}
