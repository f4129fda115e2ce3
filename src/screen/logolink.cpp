#include "logolink.h"

#include "sale/maker.h"

#include <QDesktopServices>

namespace {
std::function<void(const QUrl&)>& handler() {
    static std::function<void(const QUrl&)> h;
    return h;
}
} // namespace

namespace logolink {
void open() {
    const QUrl address = maker::address();
    if (handler())
        handler()(address);
    else
        QDesktopServices::openUrl(address); // returns at once; the result is of no use here
}

void setHandler(std::function<void(const QUrl&)> h) {
    handler() = std::move(h);
}
} // namespace logolink
