// Any text into the amount reader: no crash, no undefined behaviour, and what
// it accepts is a finite, non-negative amount that writes back to itself.
#include "sale/amounttext.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Half a kuruş of rounding, plus the spacing of doubles near the amount.
static double ulp(double x) {
    return std::nextafter(x, HUGE_VAL) - x;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                           qsizetype(std::min<size_t>(size, 4096)));
    const auto value = tutarsayi(text);
    if (!value)
        return 0;
    if (!std::isfinite(*value) || *value < 0)
        std::abort();
    const auto again = tutarsayi(tutarmetin(*value, amount::totalPattern));
    if (!again || std::fabs(*again - *value) > 0.005 + 4 * ulp(*value))
        std::abort();
    return 0;
}
