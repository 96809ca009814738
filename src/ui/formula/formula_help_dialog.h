#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace fernhollow::ui {

// "Formula help (DuckDB)": the searchable function reference. Type to filter, pick a category
// chip, move the highlight with the arrows and press Enter (or click a row): the dialog closes
// and `picked` carries the row's template, spaced for insertion ("UPPER( stringToConvert )").
class FormulaHelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormulaHelpDialog(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QTableWidget* table() const { return table_; }
    void setCategory(const QString& category);  // "" for All
    int highlight() const { return highlight_; }

signals:
    void picked(const QString& formula);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void moveHighlight(int step);
    void confirmHighlight();
    void pickRow(int row);

    QLineEdit* search_;
    QTableWidget* table_;
    QWidget* empty_;
    QString category_;
    int highlight_ = 0;
};

}  // namespace fernhollow::ui
