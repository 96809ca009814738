// main() of the UI test executables: a QApplication (offscreen unless a platform is set), the
// application fonts, the light theme, and an application-support folder of the run's own so no
// test reads or writes the user's settings.
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "ui/shell/application_fonts.h"
#include "ui/shell/theme.h"

int main(int argc, char** argv) {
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
