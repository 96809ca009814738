#pragma once

#include <QDialog>
#include <memory>

#include "core/interchange/acl_to_qxj_import_progress.h"

class QLabel;

namespace fernhollow {
class AclImportCancelToken;
}

namespace fernhollow::ui {


// "Importing from Arbutus": how far the import has come, and "Cancel", which asks first and then
// sets the import's token. Clicking beside it or Escape does not close it; the end of the import
// does (finish).
class ArbutusImportProgressDialog : public QDialog {
    Q_OBJECT
public:
    ArbutusImportProgressDialog(std::shared_ptr<AclImportCancelToken> token, QWidget* parent);

    void setProgress(const AclToQxjTableImportProgress& progress);
    // Closes and deletes it.
    void finish();

protected:
    void reject() override {}

private:
    void confirmCancel();

    std::shared_ptr<AclImportCancelToken> token_;
    QLabel* text_;
};

}  // namespace fernhollow::ui
