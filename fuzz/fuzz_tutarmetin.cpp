// Any amount with any pattern into the amount writer: no crash, no undefined
// behaviour; with the program's three patterns, the text reads back to the
// same amount to the kuruş.
#include "sale/amounttext.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Half a kuruş of rounding, plus the spacing of doubles near the amount.
static double ulp(double x) {
    return std::nextafter(x, HUGE_VAL) - x;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(double) + 1)
        return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const uint8_t selector = data[sizeof value];
    const QString pattern =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + sizeof value + 1,
                          qsizetype(std::min<size_t>(size - sizeof value - 1, 256)));
    (void)tutarmetin(value, pattern);

    // The program's own patterns, with amounts the counter can hold.
    static const QStringView patterns[] = {amount::totalPattern, amount::linePattern,
                                           amount::receiptPattern};
    const QStringView own = patterns[selector % 3];
    const double amount = std::fabs(std::fmod(value, 1e12));
    if (!std::isfinite(amount))
        return 0;
    QString text = tutarmetin(amount, own);
    if (text.endsWith(u" T.L."))
        text.chop(5);
    const auto back = tutarsayi(text);
    if (!back || std::fabs(*back - amount) > 0.005 + 4 * ulp(amount))
        std::abort();
    return 0;
}
