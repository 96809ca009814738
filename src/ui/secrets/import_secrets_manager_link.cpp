/*
 * A button that opens the secrets manager for one project. The path kept by setProjectPath()
 * decides both whether the button shows and which project openManager() passes on.
 */
#include "ui/secrets/import_secrets_manager_link.h"

#include "ui/secrets/secrets_manager_dialog.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

ImportSecretsManagerLink::ImportSecretsManagerLink(DatabaseWorker& worker, const std::optional<QString>& projectPath,
                                                   std::function<void()> closed, bool compact, QWidget* parent)
    : QPushButton(QStringLiteral("Update secrets"), parent), worker_(worker), closed_(std::move(closed)) {
    setObjectName(QStringLiteral("updateSecretsLink"));
    setProperty("flat", true);
    // Push buttons in a dialog are auto-default in Qt, so without this Enter could open the
    // manager.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    const int iconSize = compact ? 18 : 20;
    const QColor color = Theme::instance().color(compact ? ColorRole::onSurface : ColorRole::primary);
    setIcon(IconFont::icon(QStringLiteral("lock"), color, iconSize));
    setIconSize(QSize(iconSize, iconSize));
    QString sheet = QStringLiteral("color: ") + Theme::css(color) + QStringLiteral(";");
    if (compact) sheet += QStringLiteral(" padding: 4px 8px;");
    setStyleSheet(sheet);
    connect(this, &QPushButton::clicked, this, &ImportSecretsManagerLink::openManager);
    setProjectPath(projectPath);
}

void ImportSecretsManagerLink::setProjectPath(const std::optional<QString>& projectPath) {
    // No value, an empty string and one of only spaces all end as an empty path, which hides the
    // button.
    path_ = projectPath.value_or(QString()).trimmed();
    setVisible(!path_.isEmpty());
}

void ImportSecretsManagerLink::openManager() {
    if (path_.isEmpty()) return;
    // The callback is passed without being moved from, so it is still there for the next click.
    SecretsManagerDialog::show(window(), worker_, path_, closed_);
}

}  // namespace fernhollow::ui
