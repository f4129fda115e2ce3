#pragma once
// The eighteen quick-key products of the counter: fixed codes, names, prices
// and the pictures their keys show. Key n (1 to 18) sells table[n - 1].

#include <QStringView>

#include <array>
#include <cstddef>

struct Product {
    QStringView code;
    QStringView name;
    QStringView price;   // goes into the line as written here
    QStringView picture; // its key's picture: a file name in the picture folder
};

namespace products {
inline constexpr std::size_t quickKeyCount = 18;
inline constexpr std::array<Product, quickKeyCount> table{{
    {u"1", u"EKMEK", u"1,00", u"EKMEK.jpg"},
    {u"2", u"YUMURTA", u"0,45", u"YUMURTA.jpg"},
    {u"3", u"DAMACAN SU", u"6,75", u"DAMACANA SU.jpg"},
    {u"4", u"GREYFURT", u"7,15", u"GREYFURT.jpg"},
    {u"5", u"ARMUT", u"4,85", u"ARMUT.jpg"},
    {u"6", u"KARPUZ", u"2,50", u"KARPUZ.jpg"},
    {u"7", u"KAYISI", u"3,00", u"KAYISI.jpg"},
    {u"8", u"SARI ÜZÜM", u"6,20", u"SARI ÜZÜM.jpg"},
    {u"9", u"LİMON", u"0,50", u"LİMON.jpg"},
    {u"10", u"KİVİ KURUSU", u"2,50", u"KİVİ KURUSU.jpg"},
    {u"11", u"KİVİ", u"2,20", u"KİVİ.jpg"},
    {u"12", u"KIVIRCIK", u"1,00", u"KIVIRCIK.jpg"},
    {u"13", u"DOMATES", u"1,50", u"DOMATES TARLA.jpg"},
    {u"14", u"ENGİNAR", u"6,00", u"ENGİNAR.jpg"},
    {u"15", u"BROKOLİ", u"12,00", u"BROKOLİ.jpg"},
    {u"16", u"DERE OTU", u"1,00", u"DERE OTU.jpg"},
    {u"17", u"YEŞİL ERİK", u"5,00", u"YEŞİL ERİK.jpg"},
    {u"18", u"YEŞİL ELMA", u"2,65", u"YEŞİL ELMA.jpg"},
}};
} // namespace products
