#pragma once

// A private X server (Xvfb) for the tests that drive the window through real X input, and that
// input itself, sent through the XTest extension as a person's pointer and keyboard would send it.

#include <QPoint>
#include <QString>

#include <string>

struct _XDisplay;
class QWidget;

namespace fernhollow::testing {

// Started by the x11 tests' main() before the QApplication, stopped at exit. When Xvfb cannot
// start the tests run offscreen and each one skips.
class XvfbServer {
public:
    // Starts Xvfb on a free display (it picks one itself) and points DISPLAY at it.
    static bool start();
    static void stop();
    static bool running();
    static std::string display();
};

// Real pointer and keyboard events through the X server. Steps are queued with the server's own
// delays, so a drag goes on while the application sits in its drag loop.
class XInput {
public:
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool ok() const { return display_ != nullptr; }

    void moveTo(QPoint global, int delayMs = 0);
    void press(int button = 1, int delayMs = 0);
    void release(int button = 1, int delayMs = 0);
    void click(QPoint global, int button = 1);
    // Press at `from`, a person's travel in `steps` moves, release at `to`.
    void drag(QPoint from, QPoint to, int steps = 16, int stepMs = 12);
    // The travel and release of a drag whose press at `from` was sent.
    void travelAndRelease(QPoint from, QPoint to, int steps = 16, int stepMs = 12);
    // Printable ASCII, with Shift where the keymap needs it.
    void type(const QString& text);
    // One key by its X keysym name ("Escape", "Return", "Tab").
    void key(const char* keysymName);
    // The key with Control held ("z": Ctrl+Z).
    void keyWithControl(const char* keysymName);
    // Sends what is queued without waiting for the server.
    void flush();

private:
    void keyOfSymbol(unsigned long keysym);
    _XDisplay* display_ = nullptr;
};

// The X wheel button that scrolls `port` (a scroll area's viewport) towards showing `widget` whole:
// 4 and 5 turn the wheel up and down, 6 and 7 tilt it left and right; 0 once it shows whole.
int wheelButtonTowards(const QWidget* port, const QWidget* widget);

}  // namespace fernhollow::testing
