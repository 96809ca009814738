#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "core/secrets/qxj_secret.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace fernhollow::ui {

// What the secret form hands back. `remove` is the Delete button's result: nothing else is set.
struct SecretFormResult {
    std::string name;
    QxjSecretType type = QxjSecretType::password;
    std::optional<std::string> username;
    std::optional<std::string> description;
    std::optional<std::string> newValue;  // exactly as typed; none when left empty
    bool remove = false;

    static SecretFormResult deleteRequest() {
        SecretFormResult result;
        result.remove = true;
        return result;
    }
};

// "Add Secret" / "Edit Secret": the form of one secret. The value field starts empty and is
// masked; a stored value is never shown. Open with open(); read result() once accepted.
class SecretFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit SecretFormDialog(const std::optional<QxjSecret>& existing, QWidget* parent = nullptr);
    ~SecretFormDialog() override;

    bool isEditing() const { return editing_; }
    const std::optional<SecretFormResult>& result() const { return result_; }

    QLineEdit* nameField() const { return name_; }
    QComboBox* typeField() const { return type_; }
    QLineEdit* usernameField() const { return user_; }
    QLineEdit* descriptionField() const { return description_; }
    QLineEdit* valueField() const { return value_; }

private:
    void save();
    void forgetValue();

    bool editing_;
    QLineEdit* name_;
    QComboBox* type_;
    QLineEdit* user_;
    QLineEdit* description_;
    QLineEdit* value_;
    std::optional<SecretFormResult> result_;
};

}  // namespace fernhollow::ui
