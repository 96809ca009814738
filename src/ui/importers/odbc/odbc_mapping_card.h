#pragma once

#include <string>
#include <vector>

#include <QFrame>

#include "core/importers/odbc/odbc_catalog.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace fernhollow::ui {

// One chosen table on the mapping step: its name, "<k> of <n> columns mapped · import as <name>",
// a warning when columns are left out, and, when expanded, its "Import as" field and the grid in
// which each column gets its type, decimals and destination name.
class OdbcMappingCard : public QFrame {
    Q_OBJECT
public:
    OdbcMappingCard(int index, std::string table, const std::string& destination,
                    const std::vector<OdbcSourceColumn>& columns, bool expanded, QWidget* parent = nullptr);

    const std::string& table() const { return table_; }
    // The trimmed "Import as" text.
    std::string destination() const;
    // The columns with the choices made in the grid.
    std::vector<OdbcSourceColumn> columns() const;
    // Shows `columns` in the grid in place of what it held (Auto-map).
    void setColumns(const std::vector<OdbcSourceColumn>& columns);
    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    void fillGrid();
    void refreshCounts();

    std::string table_;
    std::vector<OdbcSourceColumn> columns_;  // as read; the grid holds the choices
    QToolButton* toggle_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* skipped_ = nullptr;
    QWidget* body_ = nullptr;
    QLineEdit* destination_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

}  // namespace fernhollow::ui
