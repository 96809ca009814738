#pragma once

// Helpers of the transform editor tests: controls found by name, the pick lists' row buttons,
// and a batch run of the edited flow in a project of the test's own.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/cli/qxj_batch_runner.h"
#include "core/duckdb/startup_logger.h"
#include "core/models/flow_task_entry.h"
#include "core/sql_executor/sql_text.h"
#include "editor_test_flow.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/field_pick_lists.h"
#include "ui/editors/switch_row.h"

namespace fernhollow::ui::testing {

inline const QString kTransformSuite = "editors";

template <class T>
T* named(QWidget* root, const char* name) {
    T* found = root->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline std::vector<std::string> fieldNames(const FieldList& fields) {
    std::vector<std::string> names;
    for (const AclField& f : fields) names.push_back(f.name);
    return names;
}

inline void clickButton(QWidget* root, const char* name) {
    QTest::mouseClick(named<QAbstractButton>(root, name), Qt::LeftButton);
}

inline void saveEditor(QDialog* dialog) { clickButton(dialog, "saveButton"); }

inline void retypeLine(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

inline void retypePlain(QPlainTextEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

inline void toggleSwitch(QWidget* root, const char* name) { named<QCheckBox>(root, name)->click(); }

// The names the chosen box of a pick list shows, in order.
inline QStringList chosenNames(FieldPickLists* lists) {
    QStringList names;
    QListWidget* list = lists->chosenList();
    for (int i = 0; i < list->count(); ++i) {
        if (auto* label = list->itemWidget(list->item(i))->findChild<QLabel*>("chosenName")) names << label->text();
    }
    return names;
}

// Clicks the add button of the available row that shows `field`; false when it has none.
inline bool clickAdd(FieldPickLists* lists, const QString& field) {
    for (QToolButton* add : lists->availableList()->findChildren<QToolButton*>("addField")) {
        if (add->property("field").toString() == field && add->isVisible()) {
            QTest::mouseClick(add, Qt::LeftButton);
            QApplication::processEvents();
            return true;
        }
    }
    return false;
}

// Clicks a row button ("removeField", "toggleEntry") of the chosen entry at `row`.
inline void clickChosen(FieldPickLists* lists, int row, const char* button) {
    QListWidget* list = lists->chosenList();
    ASSERT_LT(row, list->count());
    QTest::mouseClick(list->itemWidget(list->item(row))->findChild<QToolButton*>(button), Qt::LeftButton);
    QApplication::processEvents();
}

// Drags the chosen entry at `from` before the entry at `to`, as a drop does.
inline void moveChosen(FieldPickLists* lists, int from, int to) {
    ASSERT_TRUE(lists->chosenList()->model()->moveRow(QModelIndex(), from, QModelIndex(), to));
    QApplication::processEvents();
}

// A project file with a Sales table, where the edited flow is stored and run headless.
struct BatchProjectFile {
    fernhollow::testing::TempDir dir;
    std::string path = (dir / "batch.qxj").string();

    explicit BatchProjectFile(const std::vector<std::string>& setup) {
        DuckDbManager manager;
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        for (const std::string& statement : setup) manager.execute(statement);
        manager.closeProject();
    }
    // Stores the tasks and connectors as the flow "Edited" and runs it; the batch exit code.
    int run(const std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections) {
        nlohmann::ordered_json doc;
        doc["version"] = "1.0";
        doc["tasks"] = nlohmann::ordered_json::array();
        for (const auto& t : tasks) doc["tasks"].push_back(FlowTaskEntry::toJson(t));
        doc["connections"] = nlohmann::ordered_json::array();
        for (const auto& c : connections) {
            doc["connections"].push_back({{"sourceTaskId", c.sourceTaskId}, {"targetTaskId", c.targetTaskId}});
        }
        {
            DuckDbManager manager;
            manager.openProject(path);
            manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Edited', '" +
                            sql_text::escapeSingleQuotes(doc.dump()) + "')");
            manager.closeProject();
        }
        DuckDbManager manager;
        return QxjBatchRunner::run(QxjCliArgs::parse({path, "--run-flow", "Edited", "--batch"}),
                                   StartupLogger::instance(), manager);
    }
    DbRows rows(const std::string& query) {
        DuckDbManager manager;
        manager.openProject(path);
        DbRows result = manager.query(query);
        manager.closeProject();
        return result;
    }
};

}  // namespace fernhollow::ui::testing
