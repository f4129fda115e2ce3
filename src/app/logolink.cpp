#include "logolink.h"

#include <QDesktopServices>
#include <QUrl>

namespace logolink {
void openOnDesktop(const QUrl& address) {
    QDesktopServices::openUrl(address); // returns at once; the result is of no use here
}
} // namespace logolink
