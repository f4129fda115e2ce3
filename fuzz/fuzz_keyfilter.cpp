// Any text through the barcode field's rules: what the filter keeps is clean,
// keeps its order, and filtering again changes nothing; the key filter lets a
// character through exactly when it is allowed or an editing control key.
#include "sale/barcode.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString kept = barcode::filtered(text);
    if (!barcode::isClean(kept) || barcode::filtered(kept) != kept)
        std::abort();
    if (barcode::isClean(text) != (kept == text))
        std::abort();
    qsizetype at = 0;
    for (QChar c : text) {
        if (barcode::allowed.contains(c)) {
            if (at >= kept.size() || kept.at(at) != c)
                std::abort();
            ++at;
        }
    }
    for (char32_t code : text.toUcs4()) {
        const bool expected = (code >= 1 && code <= 26) ||
                              (code < 0x10000 && barcode::allowed.contains(QChar(char16_t(code))));
        if (barcode::passesKeyFilter(code) != expected)
            std::abort();
    }
    return 0;
}
