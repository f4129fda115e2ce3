/*
 * Records the most recently constructed box as the open one; destruction clears the record only if
 * that box is still the one recorded.
 */
#include "boxgate.h"

namespace {
const BoxGate* s_open = nullptr;
} // namespace

const BoxGate* BoxGate::open() {
    return s_open;
}

BoxGate::BoxGate() {
    s_open = this;
}

BoxGate::~BoxGate() {
    if (s_open == this)
        s_open = nullptr;
}
