#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>

#include "core/formula/formula_autocomplete_source.h"
#include "ui/formula/field_variable_context.h"

class QLabel;
class QListWidget;

namespace fernhollow::ui {

// The text part of the formula rich field. Template placeholder words (stringToConvert, ...)
// are drawn as outlined pills; the word stays in the text, but the caret treats it as one unit:
// a click on a pill selects the whole word (typing replaces it), and Backspace or Delete next
// to or inside a pill removes the whole word. Words inside single quotes are plain text.
class FieldVariableF2Scope;

class FormulaTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    FormulaTextEdit(bool placeholderPills, int maxLines, QWidget* parent = nullptr);

    struct Range {
        int start = 0;
        int end = 0;  // one past the last character
    };
    // The placeholder matches of the text, in order, outside single quotes.
    std::vector<Range> placeholderRanges() const;
    // The placeholder whose range holds the offset, both ends included (a caret just after the
    // word is at it).
    std::optional<Range> placeholderAt(int offset) const;

signals:
    // Keys the suggestion panel handles while it is open; true when consumed.
    void panelKey(QKeyEvent* event, bool* consumed);
    void clickedAt(int offset);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void fitHeight();

    QRegularExpression pattern_;
    bool pills_;
    int maxLines_;
};

// The formula editor of the task editors in the application's own mode: a fixed-width field with
// placeholder pills, a suggestion panel under it (functions, fields, task and global variables,
// filtered by the word before the caret; arrows move, Tab inserts) and F2 for the field and
// variable picker. The owner reads text() or follows textChanged.
class FormulaRichField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hint;  // empty: the default hint
        int maxLines = 3;
        bool placeholderPills = true;
        std::function<void(const QString&)> onSubmitted;
    };
    FormulaRichField(FieldVariableContext context, Options options, QWidget* parent = nullptr);
    ~FormulaRichField() override;

    QString text() const;
    // Puts the caret at the end and closes the panel.
    void setText(const QString& text);
    // What the field offers changes with its owner (a viewer learns its columns when it loads).
    void setContext(FieldVariableContext context);
    FormulaTextEdit* editor() const { return edit_; }
    QListWidget* suggestionList() const { return list_; }
    bool panelVisible() const;
    // The suggestion card: it floats over the window below the field, so it moves nothing.
    QWidget* suggestionPanel() const { return panel_; }
    // The suggestions shown, in order (tests and keyboard use).
    std::vector<FormulaAutocompleteSuggestion> shownSuggestions() const { return filtered_; }
    int highlight() const { return highlight_; }

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placePanel();
    void applyFilter();
    void closePanel();
    void showPanel();
    void insertSuggestion(const FormulaAutocompleteSuggestion& suggestion);
    void moveHighlight(int step);
    void handlePanelKey(QKeyEvent* event, bool* consumed);
    void loadSessionVariables();
    bool tokenIsCompleteReference(const std::string& token) const;

    FieldVariableContext context_;
    Options options_;
    FormulaTextEdit* edit_ = nullptr;
    QPointer<QWidget> panel_;
    QLabel* loadingLine_ = nullptr;
    QListWidget* list_ = nullptr;
    std::unique_ptr<FormulaAutocompleteSource> source_;
    FieldVariableF2Scope* f2Scope_ = nullptr;
    std::optional<SessionVariableRows> sessionRows_;  // as last read, kept across context changes
    std::vector<FormulaAutocompleteSuggestion> all_;
    std::vector<FormulaAutocompleteSuggestion> filtered_;
    std::vector<int> rowOfSuggestion_;
    int highlight_ = 0;
    QString query_;
    bool submitted_ = false;
    bool loading_ = false;
};

}  // namespace fernhollow::ui
