#pragma once
// Where every control of the sales screen stands at the design size of the
// window, in twips (1/1440 inch, 15 to a pixel at 96 dpi), and its font; the
// quick keys; the widths of the sale grid's columns.

#include "sale/products.h"

#include <QRect>
#include <QSize>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

struct DesignFont {
    QStringView family;
    double points;
    bool bold;
};

struct ControlPlace {
    QStringView name; // object name of the control
    QRect twips;      // left, top, width, height relative to its frame (or the window)
    std::optional<DesignFont> font;
};

// A quick key's place in the key panel (its product and picture: products::table).
struct KeyPlace {
    int left;
    int top;
};

namespace layout {
// Inner size of the window at design time.
inline constexpr QSize designClient{15015, 10620};
inline constexpr int twipsPerPixel = 15;

// The window's font; also the frame Frame1's.
inline constexpr DesignFont windowFont{u"Tahoma", 48, true};

// Every control but the quick keys, frames before what they hold.
std::span<const ControlPlace> controls();

// The quick keys 1 to 18 (object names hizlitus1a ... hizlitus18a), inside
// hizliurunlerim; every key has the same size.
inline constexpr QSize keySize{1875, 1245};
inline constexpr QStringView pictureFolder = u"resim";
inline constexpr std::array<KeyPlace, products::quickKeyCount> keys{{
    {60, 150},
    {1980, 150},
    {3900, 150},
    {60, 1425},
    {1980, 1425},
    {3900, 1425},
    {60, 2700},
    {1980, 2700},
    {3900, 2700},
    {60, 3990},
    {1980, 3990},
    {3900, 3990},
    {60, 5280},
    {1980, 5280},
    {3900, 5280},
    {60, 6570},
    {1980, 6570},
    {3900, 6570},
}};
std::span<const ControlPlace> quickKeys();
// The object name of a quick key, by its index in the product table (from 0):
// hizlitus1a to hizlitus18a, the screen's own names.
const QString& quickKeyName(std::size_t index);

// Widths of the sale grid's four columns in twips at the grid's design width:
// the fixed column stays one pixel, code and amount take a quarter each and
// the name the width divided by 2,2, each to the nearest twip.
std::array<int, 4> gridColumnTwips();
} // namespace layout
