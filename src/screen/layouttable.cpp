#include "layouttable.h"

#include "sale/quickkeys.h"

#include <QString>

#include <array>

namespace {
constexpr DesignFont timesLabel{u"Times New Roman", 18, true};
constexpr DesignFont buttonFont{u"MS Sans Serif", 24, false};

constexpr std::array<ControlPlace, 12> table{{
    {u"Frame1", u"", QRect(0, 0, 9135, 3375), layout::windowFont},
    {u"Label4_1", u"Frame1", QRect(0, 0, 9135, 495), timesLabel},
    {u"toplam", u"Frame1", QRect(360, 240, 8415, 1455), DesignFont{u"Times New Roman", 72, true}},
    {u"Label4_0", u"Frame1", QRect(480, 1680, 8295, 375), timesLabel},
    {u"barkod", u"Frame1", QRect(360, 2160, 8355, 795), DesignFont{u"Tahoma", 33.75, true}},
    {u"Text33", u"Frame1", QRect(1320, 360, 540, 495), DesignFont{u"Times New Roman", 8.25, true}},
    {u"satisekrani1", u"", QRect(0, 3360, 9135, 6060), DesignFont{u"Times New Roman", 18, false}},
    {u"hizliurunlerim", u"", QRect(9120, 0, 5865, 9450), DesignFont{u"MS Sans Serif", 8.25, false}},
    {u"Image3", u"hizliurunlerim", QRect(120, 7870, 5655, 1485), std::nullopt},
    {u"nakit", u"", QRect(0, 9480, 3255, 1155), buttonFont},
    {u"satisiptal", u"", QRect(3360, 9480, 3015, 1155), buttonFont},
    {u"kaapt", u"", QRect(6480, 9480, 8535, 1155), buttonFont},
}};

// Object names of the keys live as long as the program; the table keeps views on them.
const std::array<QString, 18> keyNames = [] {
    std::array<QString, 18> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = QStringLiteral("hizlitus%1a").arg(i + 1);
    return names;
}();

const std::array<ControlPlace, 18> keyTable = [] {
    std::array<ControlPlace, 18> places{};
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QuickKey& key = quickkeys::table[i];
        places[i] = {keyNames[i], u"hizliurunlerim",
                     QRect(key.left, key.top, quickkeys::width, quickkeys::height), std::nullopt};
    }
    return places;
}();
} // namespace

namespace layout {
std::span<const ControlPlace> controls() {
    return table;
}

std::span<const ControlPlace> quickKeys() {
    return keyTable;
}
} // namespace layout
