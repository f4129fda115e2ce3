#pragma once
// The box on screen, as the scan keeper sees it: which keys and touches came
// before it was drawn (and so are not its own), and which widgets are its.
// The window's box layer is one; at most one is open at a time.

class QInputEvent;
class QWidget;

class BoxGate {
public:
    // The open box, if any.
    static const BoxGate* open();

    // Whether a key or touch was made before the box was on screen.
    virtual bool cameBefore(const QInputEvent* event) const = 0;
    // Whether `widget` belongs to the box.
    virtual bool holds(const QWidget* widget) const = 0;

    BoxGate(const BoxGate&) = delete;
    BoxGate& operator=(const BoxGate&) = delete;

protected:
    // Open from construction to destruction.
    BoxGate();
    virtual ~BoxGate();
};
