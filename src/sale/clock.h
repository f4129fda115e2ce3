#pragma once
// The source of the present moment, replaceable in tests.

#include <QDateTime>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The machine's clock, in local time.
    static const Clock& machine();
};
