/*
 * Holds the sales screen's design table as constants: each control's rectangle in twips and its
 * font. The quick keys' names and rectangles are built once at start-up from layout::keys and
 * layout::keySize. The accessors hand out spans and references onto these statics, so what they
 * return lasts as long as the program.
 */
#include "layouttable.h"

#include "sale/amounttext.h"

#include <QString>

#include <cmath>

namespace {
constexpr DesignFont timesLabel{u"Times New Roman", 18, true};
constexpr DesignFont buttonFont{u"MS Sans Serif", 24, false};
constexpr int gridDesignWidth = 9135;

constexpr std::array<ControlPlace, 12> table{{
    {u"Frame1", QRect(0, 0, 9135, 3375), layout::windowFont},
    {u"Label4_1", QRect(0, 0, 9135, 495), timesLabel},
    {u"toplam", QRect(360, 240, 8415, 1455), DesignFont{u"Times New Roman", 72, true}},
    {u"Label4_0", QRect(480, 1680, 8295, 375), timesLabel},
    {u"barkod", QRect(360, 2160, 8355, 795), DesignFont{u"Tahoma", 33.75, true}},
    {u"Text33", QRect(1320, 360, 540, 495), DesignFont{u"Times New Roman", 8.25, true}},
    {u"satisekrani1", QRect(0, 3360, gridDesignWidth, 6060),
     DesignFont{u"Times New Roman", 18, false}},
    {u"hizliurunlerim", QRect(9120, 0, 5865, 9450), DesignFont{u"MS Sans Serif", 8.25, false}},
    {u"Image3", QRect(120, 7870, 5655, 1485), std::nullopt},
    {u"nakit", QRect(0, 9480, 3255, 1155), buttonFont},
    {u"satisiptal", QRect(3360, 9480, 3015, 1155), buttonFont},
    {u"kaapt", QRect(6480, 9480, 8535, 1155), buttonFont},
}};

// Object names of the keys live as long as the program; the table keeps views on them.
const std::array<QString, products::quickKeyCount> keyNames = [] {
    std::array<QString, products::quickKeyCount> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = QStringLiteral("hizlitus%1a").arg(i + 1);
    return names;
}();

// This table stands after keyNames in the file, so it is built after it and its views point at
// names that already exist. Each rectangle is keySize placed at that key's left and top, and no
// key carries a font.
const std::array<ControlPlace, products::quickKeyCount> keyTable = [] {
    std::array<ControlPlace, products::quickKeyCount> places{};
    for (std::size_t i = 0; i < places.size(); ++i) {
        const KeyPlace& key = layout::keys[i];
        places[i] = {keyNames[i], QRect(QPoint(key.left, key.top), layout::keySize), std::nullopt};
    }
    return places;
}();

// A share of the grid's width, to the nearest twip, a half to the even one.
int shareOf(int width, double divisor) {
    // For 9135 twips, a quarter is 2283.75 and gives 2284, and the width divided by 2.2 is 4152.27
    // and gives 4152.
    return int(std::nearbyint(double(width) / divisor));
}
} // namespace

namespace layout {
std::span<const ControlPlace> controls() {
    return table;
}

const QString& quickKeyName(std::size_t index) {
    // at() throws for an index past the last key.
    return keyNames.at(index);
}

std::span<const ControlPlace> quickKeys() {
    return keyTable;
}

std::array<int, 4> gridColumnTwips() {
    // The divisor is written as the counter writes amounts.
    const double nameDivisor = tutarsayi(u"2,2").value_or(2.2);
    return {twipsPerPixel, shareOf(gridDesignWidth, 4), shareOf(gridDesignWidth, nameDivisor),
            shareOf(gridDesignWidth, 4)};
}
} // namespace layout
