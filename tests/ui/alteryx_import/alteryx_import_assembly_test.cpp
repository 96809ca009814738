// The Alteryx import in the application as assembled: what it stores is listed in the sidebar.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "support/gtest_qtry.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "support/test_support.h"
#include "ui/alteryx_import/alteryx_import_command.h"
#include "ui/alteryx_import/alteryx_import_name_dialog.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"

namespace fernhollow::ui {
namespace {

class AlteryxImportAssemblyTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Ledger.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.closeProject();
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
    }
    void TearDown() override {
        app.reset();
        if (db.isOpen()) db.closeProject();
    }
    bool listed(SidebarItemKind kind, const std::string& name) const {
        for (const auto& item : app->sidebar().view()->list(kind)->tileModel()->items()) {
            if (item.name == name) return true;
        }
        return false;
    }

    testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(AlteryxImportAssemblyTest, TheNewFlowAndItsTextInputTableAreListed) {
    const auto file = dir / "Vendor list.yxmd";
    std::ofstream(file, std::ios::binary)
        << R"(<?xml version="1.0"?><AlteryxDocument><Nodes><Node ToolID="1"><GuiSettings )"
           R"(Plugin="AlteryxBasePluginsGui.TextInput.TextInput"><Position x="60" y="100"/></GuiSettings><Properties>)"
           R"(<Configuration><Fields><Field name="Vendor"/></Fields><Data><r><c>Acme</c></r></Data></Configuration>)"
           R"(</Properties></Node></Nodes><Connections/></AlteryxDocument>)";
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    app->window().actions().action(ShellCommand::importAlteryx)->trigger();
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY((chooser = app->window().findChild<QFileDialog*>(QStringLiteral("alteryxWorkflowChooser"))) != nullptr);
    emit chooser->fileSelected(QString::fromStdString(file.string()));
    chooser->close();
    AlteryxImportNameDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (dialog = app->window().findChild<AlteryxImportNameDialog*>(QStringLiteral("alteryxImportNameDialog"))) != nullptr,
        15000);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(listed(SidebarItemKind::flow, "Vendor list"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(listed(SidebarItemKind::table, "Task001_Vendor_list"), 10000);
}

}  // namespace
}  // namespace fernhollow::ui
