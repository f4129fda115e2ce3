#pragma once
// Cancelling a receipt's job that was given up, on a connection of its own,
// within a bound whatever the scheduler does: a job left behind would print
// late, or wait as "incoming" for a quarter of an hour.

#include <QByteArray>

#include <chrono>
#include <ctime>

class CupsConnection;

namespace jobcancel {
// A cancel takes at most this, connecting included.
inline constexpr std::chrono::seconds bound{4};

// Cancels the job, or with job 0 those of ours on the queue begun since
// `since` under this title with no document yet (a Create-Job whose answer
// was lost), on the scheduler `like` is connected to. True once the
// scheduler said each is cancelled, or that it has it no more.
bool cancel(const CupsConnection& like, const QByteArray& queue, int job, const QByteArray& title,
            time_t since);
} // namespace jobcancel
