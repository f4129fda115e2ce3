#pragma once
// What a barcode may hold: the scanner sends digits, and the comma is let in
// for hand-typed codes. Everything else typed or pasted into the field is dropped.

#include <QString>
#include <QStringView>

namespace barcode {
inline constexpr QStringView allowed = u",0123456789";
inline constexpr QStringView lineName = u"BARKODLU ÜRÜN";
inline constexpr QStringView price = u"1,00";

// True for a character that may reach the barcode field from the keyboard:
// the allowed ones, and the control characters 1 to 26 (Backspace, Ctrl with a
// letter, Enter), which the field handles as editing keys.
bool passesKeyFilter(char32_t code);

// The allowed characters of a pasted text, in order.
QString filtered(QStringView text);

// Whether a text holds only allowed characters.
bool isClean(QStringView text);
} // namespace barcode
