#pragma once
// The pace that tells a scanner from a person: keys between two strokes of
// one scan never come further apart than this. Wireless and some USB scanners
// type a key every 100 ms; a person hardly ever types a code faster than a
// key every 150 ms.

#include <QtGlobal>

namespace scanpace {
inline constexpr qint64 gapMs = 120;
} // namespace scanpace
