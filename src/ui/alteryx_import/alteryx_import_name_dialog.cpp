/*
 * Asks for a flow name before an import goes on and hands the answer to a callback. The free
 * function at the end creates the dialog, hooks its finished signal and opens it; the callback
 * later gets the name or nullopt, once the user has decided. The confirm step is shared by the
 * Import button and Return in the field, and it settles the name before accepting, because the
 * finished handler reads it back from the dialog.
 */
#include "ui/alteryx_import/alteryx_import_name_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/page/page_dialog_parts.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {
constexpr int kContentWidth = 420;
}

QString AlteryxImportNameDialog::summaryLine(int taskCount, int commentCount, int reviewCount) {
    QString line = QString::number(taskCount) + QStringLiteral(" QXJ task(s) · ") + QString::number(commentCount) +
                   QStringLiteral(" Comment(s)");
    // With 7 tasks, 2 comments and 0 to review the line ends after the comments: "7 QXJ task(s) ·
    // 2 Comment(s)".
    if (reviewCount >= 1) {
        line += QStringLiteral(" · ") + QString::number(reviewCount) + QStringLiteral(" item(s) to review after import");
    }
    return line;
}

AlteryxImportNameDialog::AlteryxImportNameDialog(const QString& defaultName, int taskCount, int commentCount,
                                                 int reviewCount, QWidget* parent)
    : QDialog(parent), defaultName_(defaultName) {
    using namespace page_parts;
    setObjectName(QStringLiteral("alteryxImportNameDialog"));
    setWindowTitle(QStringLiteral("Import Alteryx flow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    layout->addWidget(textLabel(QStringLiteral("Import Alteryx flow"), TextStyle::titleLarge, true, this));
    QLabel* summary = textLabel(summaryLine(taskCount, commentCount, reviewCount), TextStyle::bodyMedium, false, this);
    summary->setObjectName(QStringLiteral("summaryLine"));
    summary->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::onSurfaceVariant))));
    summary->setFixedWidth(kContentWidth);
    layout->addWidget(summary);
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(defaultName, this);
    field_->setObjectName(QStringLiteral("nameField"));
    form->addRow(QStringLiteral("Flow name"), field_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* import = new QPushButton(QStringLiteral("Import"), this);
    import->setObjectName(QStringLiteral("importButton"));
    import->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(import);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(import, &QPushButton::clicked, this, &AlteryxImportNameDialog::confirm);
    connect(field_, &QLineEdit::returnPressed, this, &AlteryxImportNameDialog::confirm);
    field_->setFocus();
    // The proposed name is selected, so typing replaces it and Return alone keeps it.
    field_->selectAll();
}

void AlteryxImportNameDialog::confirm() {
    const QString trimmed = field_->text().trimmed();
    // A field holding only spaces trims to empty and falls back to the default. name_ has to be
    // set before accept(), which emits finished and so runs the callback.
    name_ = trimmed.isEmpty() ? defaultName_ : trimmed;
    accept();
}

AlteryxImportNameDialog* showAlteryxImportNameDialog(QWidget* parent, const QString& defaultName, int taskCount,
                                                     int commentCount, int reviewCount,
                                                     std::function<void(std::optional<QString>)> done) {
    auto* dialog = new AlteryxImportNameDialog(defaultName, taskCount, commentCount, reviewCount, parent);
    // finished covers both ways out, so a Cancel also reaches the callback. With the dialog as
    // context the connection ends with it.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        // An empty callback is allowed: calling an empty std::function would throw.
        if (!done) return;
        if (result == QDialog::Accepted) {
            done(dialog->name());
        } else {
            done(std::nullopt);
        }
    });
    page_parts::openDialog(dialog);
    return dialog;
}

}  // namespace fernhollow::ui
