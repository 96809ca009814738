#pragma once

// What the import wizard tests share: a project with a database worker, widget look-ups, combo
// choices made with the keyboard, and the screenshots of the suite.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/query_text.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/importers/import_preview_table.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui::testing {

using fernhollow::testing::TempDir;
using fernhollow::testing::writeFile;

// A table widget's cells, joined by "|", a line per row; a cell without an item is empty.
inline std::string tableCellsText(const QTableWidget* table) {
    std::string out;
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (c) out += '|';
            if (table->item(r, c)) out += table->item(r, c)->text().toStdString();
        }
        out += "\n";
    }
    return out;
}

// A fresh project open in the process-wide manager, with the worker the wizards post to.
class WizardProject {
public:
    WizardProject() : path_((dir / "wizards.qxj").string()) {
        auto& manager = DuckDbManager::instance();
        manager.openProject(path_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        worker = std::make_unique<DatabaseWorker>(manager);
    }
    ~WizardProject() {
        worker.reset();
        DuckDbManager::instance().closeProject();
    }
    std::string rows(const std::string& query) const {
        return fernhollow::testing::queryText(DuckDbManager::instance(), query);
    }
    // "name TYPE" per column of main."<table>", a line each.
    std::string columns(const std::string& table) const {
        return rows("SELECT column_name || ' ' || data_type FROM information_schema.columns WHERE table_name = '" +
                    table + "' ORDER BY ordinal_position");
    }
    const std::string& path() const { return path_; }

    TempDir dir;
    std::unique_ptr<DatabaseWorker> worker;

private:
    std::string path_;
};

template <class T>
T* child(QWidget* parent, const char* name) {
    auto* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

template <class T>
T* visibleTopLevel(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* widget = qobject_cast<T*>(top); widget && widget->objectName() == name && widget->isVisible()) return widget;
    return nullptr;
}

// Chooses entry `index` the way a keyboard user does (Home, then Down; End for the last), so
// `activated` fires for each entry passed on the way.
inline void choose(QComboBox* combo, int index) {
    combo->setFocus();
    if (index == combo->count() - 1) {
        QTest::keyClick(combo, Qt::Key_End);
    } else {
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
    }
    EXPECT_EQ(combo->currentIndex(), index) << combo->objectName().toStdString();
}

inline void retype(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    if (!text.isEmpty()) QTest::keyClicks(field, text);
}

// Picks `path` in the open-file dialog the wizard opened.
inline void pickInChooser(const char* chooserName, const std::string& path) {
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((chooser = visibleTopLevel<QFileDialog>(chooserName)) != nullptr, 5000);
    chooser->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(chooser)->accept();  // QFileDialog hides accept()
}

// The missing-file panel's detail rows as "label=value".
inline QStringList missingPanelDetails(QWidget* panel) {
    QStringList details;
    for (auto* value : panel->findChildren<QLabel*>("importFileMissingValue"))
        details << value->property("detail").toString() + "=" + value->text();
    return details;
}

// The type each column of a wizard's preview shows, in column order.
inline std::vector<std::string> shownColumnTypes(ImportPreviewTable* preview) {
    std::vector<std::string> types;
    for (int i = 0; i < preview->columnCount(); ++i) types.push_back(preview->typePicker(i)->currentText().toStdString());
    return types;
}

inline void shoot(QWidget* widget, const char* name) {
    EXPECT_FALSE(fernhollow::testing::saveScreenshot(widget, QStringLiteral("importers"), QString::fromLatin1(name)).isEmpty());
}

}  // namespace fernhollow::ui::testing
