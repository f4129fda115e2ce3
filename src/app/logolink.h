#pragma once
// Opens a web address with the desktop's handler for it. No shell and no
// command line is involved.

class QUrl;

namespace logolink {
void openOnDesktop(const QUrl& address);
} // namespace logolink
