#pragma once
// Opens the maker's page with the desktop's handler for web addresses. No
// shell and no command line is involved; tests replace the handler.

#include <QUrl>

#include <functional>

namespace logolink {
void open();
// For tests: receives the address instead of the desktop. An empty function
// restores the desktop handler.
void setHandler(std::function<void(const QUrl&)> handler);
} // namespace logolink
