#pragma once

#include <QWidget>

#include "core/importers/odbc/odbc_import_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace fernhollow::ui {

// One table of an import run: "<source> → <destination>", its bar, its status line, and after a
// failure the error with "Retry".
class OdbcTableProgressBlock : public QWidget {
    Q_OBJECT
public:
    OdbcTableProgressBlock(int index, QWidget* parent = nullptr);
    void display(const OdbcTableImportProgress& progress, bool retryEnabled);

signals:
    void retryRequested();

private:
    QLabel* title_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* retry_ = nullptr;
};

}  // namespace fernhollow::ui
