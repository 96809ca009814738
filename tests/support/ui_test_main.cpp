// main() of the UI test executables: a QApplication (offscreen unless a platform is set), the
// application fonts, the light theme, and an application-support folder of the run's own so no
// test reads or writes the user's settings. The x11 tests' main starts a private X server first.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QApplication>
#include <gtest/gtest.h>

#include "support/test_support.h"
#ifdef FERNHOLLOW_TEST_UNDER_XVFB
#include "support/xvfb_session.h"
#endif
#include "ui/shell/application_fonts.h"
#include "ui/shell/theme.h"

int main(int argc, char** argv) {
#ifdef FERNHOLLOW_TEST_UNDER_XVFB
    // Listing the tests needs no display; without Xvfb the tests skip offscreen.
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    const bool x11 = !listing && fernhollow::testing::XvfbServer::start();
    qputenv("QT_QPA_PLATFORM", x11 ? "xcb" : "offscreen");
    qunsetenv("WAYLAND_DISPLAY");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    fernhollow::testing::TempDir dataHome;
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.path().string()));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!fernhollow::ui::installApplicationFonts()) {
        fprintf(stderr, "warning: the DejaVu or Material Icons font is missing; screenshots lack glyphs\n");
    }
    fernhollow::ui::Theme::instance().apply(fernhollow::ThemeKind::light);
    return RUN_ALL_TESTS();
}
