#include "barcode.h"

namespace barcode {

bool passesKeyFilter(char32_t code) {
    if (code >= 1 && code <= 26)
        return true;
    // Compared by code point: no case rule of any locale takes part.
    return code <= 0xFFFF && allowed.contains(QChar(char16_t(code)));
}

QString filtered(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (allowed.contains(c))
            out.append(c);
    return out;
}

bool isClean(QStringView text) {
    for (QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

} // namespace barcode
