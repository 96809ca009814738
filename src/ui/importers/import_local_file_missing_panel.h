#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

namespace fernhollow::ui {

// A field an Import Data task saved: its name and type word ("numeric"; may be blank).
struct ImportExpectedField {
    std::string name;
    std::string type;
};

// Shown by an import wizard in place of its body when the task's file cannot be opened: what went
// wrong, what was expected (file, folder, path, the wizard's own facts, the saved fields) and one
// button that runs the wizard's file chooser. It holds no state and changes nothing itself.
class ImportLocalFileMissingPanel : public QWidget {
    Q_OBJECT
public:
    struct Contents {
        std::string title;
        std::string expectedPath;
        std::string chooseButtonLabel;
        std::vector<std::pair<std::string, std::string>> details;  // label -> value, in order
        std::vector<ImportExpectedField> expectedFields;
        std::string hint;
        // A second way out beside the first button, shown when it has a label.
        std::string otherButtonLabel;
        std::function<void()> onOther;
    };
    ImportLocalFileMissingPanel(const Contents& contents, std::function<void()> onChooseFile, QWidget* parent = nullptr);

    // "File name", "Full path", "Folder", then the details, each only when its value is not empty.
    static std::vector<std::pair<std::string, std::string>> detailRows(const Contents& contents);
};

}  // namespace fernhollow::ui
