#include "amounttext.h"

#include "clock.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr qsizetype maxTextLength = 64;
// A double holds every kuruş up to fifteen significant digits: thirteen before
// the comma and two after. Anything that would be written with more is refused,
// so that every amount read can be written and read back.
constexpr int maxIntegerDigits = 13;
constexpr double amountLimit = 1e13 - 0.005;
constexpr int maxDecimals = 40;

constexpr QChar decimalComma = u',';
constexpr QChar groupDot = u'.';

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isPlaceholder(QChar c) {
    return c == u'#' || c == u'0';
}

} // namespace

std::optional<double> tutarsayi(QStringView text) {
    if (text.isEmpty() || text.size() > maxTextLength)
        return std::nullopt;

    std::string integer;
    std::string decimals;
    bool inDecimals = false;
    int groupLength = 0;   // digits since the start or the last group dot
    bool grouped = false;  // a group dot has been seen
    bool afterDot = false; // the last character was a group dot

    for (QChar c : text) {
        if (isDigit(c)) {
            (inDecimals ? decimals : integer).push_back(static_cast<char>(c.unicode()));
            ++groupLength;
            afterDot = false;
        } else if (c == groupDot && !inDecimals) {
            // A group dot stands between digits and closes a group of one to three
            // digits (the first) or exactly three (the others).
            if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3))
                return std::nullopt;
            grouped = true;
            groupLength = 0;
            afterDot = true;
        } else if (c == decimalComma && !inDecimals) {
            if (afterDot || (grouped && groupLength != 3))
                return std::nullopt;
            inDecimals = true;
        } else {
            return std::nullopt;
        }
    }
    if (afterDot || (grouped && !inDecimals && groupLength != 3))
        return std::nullopt;
    if (integer.empty() && decimals.empty())
        return std::nullopt;

    const auto firstSignificant = integer.find_first_not_of('0');
    if (firstSignificant != std::string::npos &&
        integer.size() - firstSignificant > std::size_t{maxIntegerDigits})
        return std::nullopt;

    std::string plain = integer.empty() ? std::string("0") : integer;
    if (!decimals.empty())
        plain += '.' + decimals;
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size() || value >= amountLimit)
        return std::nullopt;
    return value;
}

QString tutarmetin(double value, QStringView pattern) {
    if (!std::isfinite(value))
        return {};

    const qsizetype point = pattern.indexOf(u'.');
    const QStringView intPattern = point < 0 ? pattern : pattern.first(point);
    const QStringView decPattern = point < 0 ? QStringView() : pattern.sliced(point + 1);

    int decimals = 0;
    int lastForcedDecimal = -1; // index of the last '0' placeholder after the point
    for (QChar c : decPattern) {
        if (isPlaceholder(c)) {
            if (c == u'0')
                lastForcedDecimal = decimals;
            ++decimals;
        }
    }
    decimals = std::min(decimals, maxDecimals);

    // Exact decimal expansion of the double, rounded to the pattern's decimals.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    const std::string_view written(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto dot = written.find('.');
    std::string_view intDigits = written.substr(0, dot);
    const std::string_view decDigits =
        dot == std::string_view::npos ? std::string_view() : written.substr(dot + 1);
    intDigits.remove_prefix(std::min(intDigits.find_first_not_of('0'), intDigits.size()));

    // Integer placeholders: how many digits a '0' forces, and whether a ',' between
    // two placeholders asks for grouping.
    qsizetype firstPlaceholder = -1;
    qsizetype lastPlaceholder = -1;
    qsizetype firstZero = -1;
    for (qsizetype i = 0; i < intPattern.size(); ++i) {
        if (!isPlaceholder(intPattern[i]))
            continue;
        if (firstPlaceholder < 0)
            firstPlaceholder = i;
        if (firstZero < 0 && intPattern[i] == u'0')
            firstZero = i;
        lastPlaceholder = i;
    }
    auto isGroupingComma = [&](qsizetype i) {
        return intPattern[i] == u',' && i > firstPlaceholder && i < lastPlaceholder;
    };
    bool grouping = false;
    qsizetype minDigits = 0;
    for (qsizetype i = 0; i < intPattern.size(); ++i) {
        grouping = grouping || isGroupingComma(i);
        if (firstZero >= 0 && i >= firstZero && isPlaceholder(intPattern[i]))
            ++minDigits;
    }
    std::string digits(intDigits);
    if (qsizetype(digits.size()) < minDigits)
        digits.insert(0, std::size_t(minDigits) - digits.size(), '0');

    // The integer part is written from the right: each placeholder takes the next
    // digit, the leftmost one takes all the digits left over.
    QString reversed;
    qsizetype k = 0;
    const qsizetype count = qsizetype(digits.size());
    auto emitDigit = [&] {
        if (grouping && k > 0 && k % 3 == 0)
            reversed.append(groupDot);
        reversed.append(QChar::fromLatin1(digits[std::size_t(count - 1 - k)]));
        ++k;
    };
    if (firstPlaceholder < 0) {
        while (k < count)
            emitDigit();
    }
    for (qsizetype j = intPattern.size() - 1; j >= 0; --j) {
        const QChar c = intPattern[j];
        if (isPlaceholder(c)) {
            if (j == firstPlaceholder) {
                while (k < count)
                    emitDigit();
            } else if (k < count) {
                emitDigit();
            }
        } else if (!isGroupingComma(j)) {
            reversed.append(c);
        }
    }
    QString out;
    out.reserve(reversed.size() + decPattern.size() + 2);
    const bool negative =
        value < 0 && (written.find_first_of("123456789") != std::string_view::npos);
    if (negative)
        out.append(u'-');
    for (auto it = reversed.crbegin(); it != reversed.crend(); ++it)
        out.append(*it);

    if (point >= 0) {
        // Trailing zeros may be dropped where only '#' placeholders ask for them.
        int lastNonZero = -1;
        for (int i = 0; i < int(decDigits.size()); ++i)
            if (decDigits[std::size_t(i)] != '0')
                lastNonZero = i;
        const int keep = std::max(lastForcedDecimal, lastNonZero) + 1;
        out.append(decimalComma);
        int d = 0;
        for (QChar c : decPattern) {
            if (isPlaceholder(c) && d < decimals) {
                if (d < keep)
                    out.append(QChar::fromLatin1(decDigits[std::size_t(d)]));
                ++d;
            } else if (!isPlaceholder(c)) {
                out.append(c);
            }
        }
    }
    return out;
}

QString dateText(const Clock& clock) {
    return clock.now().toString(QStringLiteral("dd.MM.yyyy"));
}

QString timeText(const Clock& clock) {
    return clock.now().toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QString> addToTotal(QStringView total, QStringView price) {
    const auto a = tutarsayi(total);
    const auto b = tutarsayi(price);
    if (!a || !b)
        return std::nullopt;
    return tutarmetin(*a + *b, amount::totalPattern);
}
