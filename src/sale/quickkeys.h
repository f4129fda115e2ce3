#pragma once
// The eighteen quick keys of the counter: fixed products at fixed prices, each
// with its picture file in the folder beside the program and its place in the
// key panel (twips, relative to the panel).

#include <QStringView>

#include <array>

struct QuickKey {
    int left;
    int top;
    QStringView code;
    QStringView name;
    QStringView price;   // goes into the line as written here
    QStringView picture; // file name in the picture folder
};

namespace quickkeys {
inline constexpr int width = 1875;
inline constexpr int height = 1245;
inline constexpr QStringView pictureFolder = u"resim";

inline constexpr std::array<QuickKey, 18> table{{
    {60, 150, u"1", u"EKMEK", u"1,00", u"EKMEK.jpg"},
    {1980, 150, u"2", u"YUMURTA", u"0,45", u"YUMURTA.jpg"},
    {3900, 150, u"3", u"DAMACAN SU", u"6,75", u"DAMACANA SU.jpg"},
    {60, 1425, u"4", u"GREYFURT", u"7,15", u"GREYFURT.jpg"},
    {1980, 1425, u"5", u"ARMUT", u"4,85", u"ARMUT.jpg"},
    {3900, 1425, u"6", u"KARPUZ", u"2,50", u"KARPUZ.jpg"},
    {60, 2700, u"7", u"KAYISI", u"3,00", u"KAYISI.jpg"},
    {1980, 2700, u"8", u"SARI ÜZÜM", u"6,20", u"SARI ÜZÜM.jpg"},
    {3900, 2700, u"9", u"LİMON", u"0,50", u"LİMON.jpg"},
    {60, 3990, u"10", u"KİVİ KURUSU", u"2,50", u"KİVİ KURUSU.jpg"},
    {1980, 3990, u"11", u"KİVİ", u"2,20", u"KİVİ.jpg"},
    {3900, 3990, u"12", u"KIVIRCIK", u"1,00", u"KIVIRCIK.jpg"},
    {60, 5280, u"13", u"DOMATES", u"1,50", u"DOMATES TARLA.jpg"},
    {1980, 5280, u"14", u"ENGİNAR", u"6,00", u"ENGİNAR.jpg"},
    {3900, 5280, u"15", u"BROKOLİ", u"12,00", u"BROKOLİ.jpg"},
    {60, 6570, u"16", u"DERE OTU", u"1,00", u"DERE OTU.jpg"},
    {1980, 6570, u"17", u"YEŞİL ERİK", u"5,00", u"YEŞİL ERİK.jpg"},
    {3900, 6570, u"18", u"YEŞİL ELMA", u"2,65", u"YEŞİL ELMA.jpg"},
}};
} // namespace quickkeys
