#pragma once
// Where every control of the sales screen stands at the design size of the
// window, in twips (1/1440 inch, 15 to a pixel at 96 dpi), and its font; the
// quick keys with their pictures; the widths of the sale grid's columns.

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

// A quick key: its place in the key panel and the picture it shows.
struct KeyPlace {
    int left;
    int top;
    QStringView picture; // file name in the picture folder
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
inline constexpr std::array<KeyPlace, 18> keys{{
    {60, 150, u"EKMEK.jpg"},
    {1980, 150, u"YUMURTA.jpg"},
    {3900, 150, u"DAMACANA SU.jpg"},
    {60, 1425, u"GREYFURT.jpg"},
    {1980, 1425, u"ARMUT.jpg"},
    {3900, 1425, u"KARPUZ.jpg"},
    {60, 2700, u"KAYISI.jpg"},
    {1980, 2700, u"SARI ÜZÜM.jpg"},
    {3900, 2700, u"LİMON.jpg"},
    {60, 3990, u"KİVİ KURUSU.jpg"},
    {1980, 3990, u"KİVİ.jpg"},
    {3900, 3990, u"KIVIRCIK.jpg"},
    {60, 5280, u"DOMATES TARLA.jpg"},
    {1980, 5280, u"ENGİNAR.jpg"},
    {3900, 5280, u"BROKOLİ.jpg"},
    {60, 6570, u"DERE OTU.jpg"},
    {1980, 6570, u"YEŞİL ERİK.jpg"},
    {3900, 6570, u"YEŞİL ELMA.jpg"},
}};
std::span<const ControlPlace> quickKeys();

// Widths of the sale grid's four columns in twips at the grid's design width:
// the fixed column stays one pixel, code and amount take a quarter each and
// the name the width divided by 2,2, each to the nearest twip.
std::array<int, 4> gridColumnTwips();
} // namespace layout
