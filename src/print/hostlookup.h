#pragma once
// Looking up the scheduler's host name without waiting on the resolver
// beyond a bound: a resolver that hangs would otherwise hold a receipt, and
// the program's end, for as long as it pleases.

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <optional>

// The address to connect to: a socket path or a numeric address as it is,
// a name as one of its numeric addresses. Nothing when the name does not
// resolve within the bound, or once cut is set.
std::optional<QByteArray> numericHost(const QByteArray& host, std::chrono::milliseconds bound,
                                      const std::atomic<bool>& cut);
