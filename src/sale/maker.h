#pragma once
// The maker of the counter program: the logo opens this page and the receipt
// names its host as the cashier line.

#include <QString>
#include <QUrl>

namespace maker {
inline QUrl address() {
    return QUrl(QStringLiteral("https://www.talvirek.example/"));
}
inline QString hostName() {
    return address().host();
}
} // namespace maker
