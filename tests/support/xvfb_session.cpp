#include "support/xvfb_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>

#include <cstdlib>
#include <string>

namespace fernhollow::testing {
namespace {

pid_t serverPid = -1;
std::string serverDisplay;

// Reads the display number Xvfb writes on `fd` once it accepts clients. A loaded machine can take
// many seconds to start it.
std::string readDisplayNumber(int fd) {
    std::string number;
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, 60000) > 0) {
        char c = 0;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return number;
        number += c;
    }
    return {};
}

}  // namespace

bool XvfbServer::start() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        // It ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Its chatter stays out of the test output, and it holds no pipe of the test's open.
        const int quiet = ::open("/dev/null", O_RDWR);
        for (int stream : {0, 1, 2}) ::dup2(quiet, stream);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x860x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    const std::string number = readDisplayNumber(pipeFds[0]);
    ::close(pipeFds[0]);
    if (number.empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    serverPid = pid;
    serverDisplay = ":" + number;
    ::setenv("DISPLAY", serverDisplay.c_str(), 1);
    std::atexit(&XvfbServer::stop);
    return true;
}

void XvfbServer::stop() {
    if (serverPid <= 0) return;
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    serverPid = -1;
}

bool XvfbServer::running() { return serverPid > 0; }
std::string XvfbServer::display() { return serverDisplay; }

XInput::XInput() {
    if (!XvfbServer::running()) return;
    display_ = XOpenDisplay(serverDisplay.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    // A starved server holds a key down past the repeat delay and types it twice: an Escape meant
    // for a list then also closes the editor behind it. No key repeats.
    if (display_) XAutoRepeatOff(display_);
}

XInput::~XInput() {
    if (display_) XCloseDisplay(display_);
}

void XInput::moveTo(QPoint global, int delayMs) {
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), static_cast<unsigned long>(delayMs));
    flush();
}

void XInput::press(int button, int delayMs) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, static_cast<unsigned long>(delayMs));
    flush();
}

void XInput::release(int button, int delayMs) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, static_cast<unsigned long>(delayMs));
    flush();
}

void XInput::click(QPoint global, int button) {
    moveTo(global);
    press(button, 10);
    release(button, 30);
}

void XInput::drag(QPoint from, QPoint to, int steps, int stepMs) {
    moveTo(from);
    press(1, 20);
    travelAndRelease(from, to, steps, stepMs);
}

void XInput::travelAndRelease(QPoint from, QPoint to, int steps, int stepMs) {
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        XTestFakeMotionEvent(display_, -1, at.x(), at.y(), static_cast<unsigned long>(stepMs));
    }
    // A pause over the target before letting go, as a hand does.
    XTestFakeMotionEvent(display_, -1, to.x(), to.y(), 60);
    release(1, 60);
}

void XInput::keyOfSymbol(unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) return;
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(display_, shift, True, 5);
    XTestFakeKeyEvent(display_, code, True, 5);
    XTestFakeKeyEvent(display_, code, False, 5);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, 5);
}

void XInput::type(const QString& text) {
    for (const QChar c : text) {
        keyOfSymbol(c.unicode());  // Latin-1 keysyms are their character codes
    }
    flush();
}

void XInput::key(const char* keysymName) {
    keyOfSymbol(XStringToKeysym(keysymName));
    flush();
}

void XInput::keyWithControl(const char* keysymName) {
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    XTestFakeKeyEvent(display_, control, True, 5);
    keyOfSymbol(XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display_, control, False, 5);
    flush();
}

void XInput::flush() {
    if (display_) XFlush(display_);
}

int wheelButtonTowards(const QWidget* port, const QWidget* widget) {
    const QRect at(widget->mapTo(port, QPoint(0, 0)), widget->size());
    if (at.top() < 0) return 4;
    if (at.bottom() > port->rect().bottom()) return 5;
    if (at.left() < 0) return 6;
    if (at.right() > port->rect().right()) return 7;
    return 0;
}

}  // namespace fernhollow::testing
