// The Open Table and Cleanse Fields editors read the user's project on the database worker (its
// tables, a table's fields, a field's samples). A read that finds the project closed or switched
// before it ran reads nothing, opens nothing and closes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <QComboBox>
#include <QListWidget>

#include "editor_test_flow.h"
#include "support/queued_project_moves.h"
#include "ui/formula/date_format_picker_panel.h"
#include "ui/shell/busy_spinner.h"

namespace fernhollow::ui::testing {
namespace {

using fernhollow::testing::kQueuedMoves;
using fernhollow::testing::QueuedProjectMove;

// Posted converted to a date: selecting it samples the field to suggest a format.
const char* const kPostedAsDate =
    R"({"taskType":"cleanseFields","configurationVersion":2,"removeNullRows":false,"removeNullColumns":false,)"
    R"("fields":[{"sourceFieldName":"Posted","outputFieldName":"Posted","outputFieldType":{"type":"DATE"},)"
    R"("actions":[{"actionType":"convertType","enabled":true,"conversionMode":"flexibleDate",)"
    R"("targetType":{"type":"DATE"},"dateParse":{"mode":"auto"}}]}]})";

void selectSourceField(QDialog* dialog, const QString& source) {
    auto* list = dialog->findChild<QListWidget*>("fieldList");
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() != source) continue;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
        QApplication::processEvents();
        return;
    }
    ADD_FAILURE() << "no row " << source.toStdString();
}

// Opens the editor of a task and starts its read; the probe then tells whether an answer came back.
struct EditorRead {
    const char* name;
    const char* taskId;
    std::function<void(EditorFlow&)> setup;
    std::function<void(QDialog*)> start;  // what the user does once the editor is open
    std::function<bool(QDialog*)> answered;
};

TEST(EditorProjectReads, AReadQueuedBehindACloseOrASwitchReadsNothingAndMovesNoProject) {
    const EditorRead reads[] = {
        {"Open Table tables and fields", "t1", [](EditorFlow&) {}, [](QDialog*) {},
         [](QDialog* dialog) {
             auto* box = dialog->findChild<QComboBox*>("tableChoice");
             auto* fields = dialog->findChild<QListWidget*>("tableFields");
             for (int i = 0; box && i < box->count(); ++i) {
                 if (box->itemText(i).contains("moved") || box->itemText(i).contains("(missing)")) return true;
             }
             return fields && fields->count() > 0;
         }},
        {"Cleanse Fields date samples", "t2",
         [](EditorFlow& flow) { flow.setup("t2").inputData = kPostedAsDate; },
         [](QDialog* dialog) { selectSourceField(dialog, "Posted"); },
         [](QDialog* dialog) {
             // The suggestion is busy until the samples come back.
             for (auto* panel : dialog->findChildren<DateFormatPickerPanel*>()) {
                 if (!panel->isVisible()) continue;
                 auto* spinner = panel->findChild<BusySpinner*>();
                 return !spinner || !spinner->isVisible();
             }
             return true;
         }},
    };
    for (const auto& read : reads) {
        for (const auto& move : kQueuedMoves) {
            SCOPED_TRACE(std::string(read.name) + " behind a " + move.name);
            EditorProject project;
            project.worker->setHeldProject([path = project.path] { return std::optional<std::string>(path); });
            EditorFlow flow("Cleanse Fields", "Task002");
            read.setup(flow);
            QueuedProjectMove queued(*project.worker, move, (project.dir / "other.qxj").string());
            QDialog* dialog = flow.open(read.taskId, AppMode::Fernhollow, project.worker.get(), project.path);
            ASSERT_NE(dialog, nullptr);
            read.start(dialog);
            queued.expectProjectAsMoved();
            EXPECT_FALSE(read.answered(dialog));
            dialog->reject();
        }
    }
}

}  // namespace
}  // namespace fernhollow::ui::testing
