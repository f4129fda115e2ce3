#pragma once
// Where every control of the sales screen stands at the design size of the
// window, in twips (1/1440 inch, 15 to a pixel at 96 dpi), and its font.

#include <QRect>
#include <QSize>
#include <QStringView>

#include <optional>
#include <span>

struct DesignFont {
    QStringView family;
    double points;
    bool bold;
};

struct ControlPlace {
    QStringView name;   // object name of the control
    QStringView parent; // object name of the frame it is placed in; empty for the window
    QRect twips;        // left, top, width, height relative to the parent
    std::optional<DesignFont> font;
};

namespace layout {
// Inner size of the window at design time.
inline constexpr QSize designClient{15015, 10620};
inline constexpr int twipsPerPixel = 15;

// The window's font; also the frame Frame1's.
inline constexpr DesignFont windowFont{u"Tahoma", 48, true};

// Every control but the quick keys, parents before their children.
std::span<const ControlPlace> controls();

// The place of a quick key by its object name (hizlitus1a ... hizlitus18a).
std::span<const ControlPlace> quickKeys();
} // namespace layout
