#pragma once
// The eighteen quick-key products of the counter: fixed codes, names and
// prices. Key n (1 to 18) sells products[n - 1].

#include <QStringView>

#include <array>

struct Product {
    QStringView code;
    QStringView name;
    QStringView price; // goes into the line as written here
};

namespace products {
inline constexpr std::array<Product, 18> table{{
    {u"1", u"EKMEK", u"1,00"},
    {u"2", u"YUMURTA", u"0,45"},
    {u"3", u"DAMACAN SU", u"6,75"},
    {u"4", u"GREYFURT", u"7,15"},
    {u"5", u"ARMUT", u"4,85"},
    {u"6", u"KARPUZ", u"2,50"},
    {u"7", u"KAYISI", u"3,00"},
    {u"8", u"SARI ÜZÜM", u"6,20"},
    {u"9", u"LİMON", u"0,50"},
    {u"10", u"KİVİ KURUSU", u"2,50"},
    {u"11", u"KİVİ", u"2,20"},
    {u"12", u"KIVIRCIK", u"1,00"},
    {u"13", u"DOMATES", u"1,50"},
    {u"14", u"ENGİNAR", u"6,00"},
    {u"15", u"BROKOLİ", u"12,00"},
    {u"16", u"DERE OTU", u"1,00"},
    {u"17", u"YEŞİL ERİK", u"5,00"},
    {u"18", u"YEŞİL ELMA", u"2,65"},
}};
} // namespace products
