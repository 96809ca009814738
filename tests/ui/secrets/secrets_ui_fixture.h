/*
 * Gives each test its own project file in a temporary folder and takes it down again once the
 * worker is idle. The test and the worker share one DuckDbManager, so scalar and addSecret settle
 * before they touch it, and a test that uses db directly after posting work has to do the same.
 * The worker refers to db and is declared after it, so it is built later and destroyed earlier.
 */
#pragma once

// A project with the application's schema, the database worker over it, and helpers to read the
// project database once the worker is idle.

#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "support/gtest_qtry.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

class SecretsUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Vault.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
    }
    // A test may have closed the project itself, hence the isOpen check.
    void TearDown() override {
        settle();
        if (db.isOpen()) db.closeProject(true);
    }

    // Waits until the worker has run everything posted.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!worker.isBusy(), 10000); }
    // Returns the first column of the first row as text, so the query must yield at least one row.
    std::string scalar(const std::string& sql) {
        settle();
        return dbValueText(db.query(sql).front().value(0));
    }
    void addSecret(const std::string& name, QxjSecretType type, const std::string& value,
                   std::optional<std::string> user = std::nullopt, std::optional<std::string> description = std::nullopt) {
        settle();
        repository.addSecret(db, name, type, value, user, description);
    }

    // No text control or label of `root` shows `plain`.
    static void expectNowhereOnScreen(QWidget* root, const QString& plain) {
        // displayText is what the field paints, so a masked password field passes although its
        // text() holds the value.
        for (auto* edit : root->findChildren<QLineEdit*>()) EXPECT_FALSE(edit->displayText().contains(plain)) << edit->objectName().toStdString();
        for (auto* label : root->findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(plain)) << label->objectName().toStdString();
    }

    // Selecting everything first makes the keys replace the old content. Typing an empty string
    // would send no key at all, so that case presses Delete instead.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Delete);
        } else {
            QTest::keyClicks(field, text);
        }
    }

    testing::TempDir dir;
    std::string path;
    DuckDbManager db;
    DatabaseWorker worker{db};
    const SecretsRepository repository{DpapiSecretEncryption::instance()};
};

}  // namespace fernhollow::ui
