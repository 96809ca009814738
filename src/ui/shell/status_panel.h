#pragma once

#include <optional>
#include <string>

#include <QWidget>

class QLabel;

namespace fernhollow {
class MainPageState;
}

namespace fernhollow::ui {

// The status bar of the main page (left part): "Fernhollow Name: "<project>"", then the context of
// the view ("  |  Flow: "<name>"").
class StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);
    void showState(const MainPageState& state, const std::optional<std::string>& visualizationName = std::nullopt);
    // The plain text shown (for tests and accessibility).
    QString plainText() const;
    // A widget of another screen shown right after the text (the flow's field-error badge).
    void addTrailingWidget(QWidget* widget);

signals:
    // A text button of the bar was clicked: "selectAclProject" or "saveFlow".
    void linkActivated(const QString& key);

private:
    QLabel* label_;
};

}  // namespace fernhollow::ui
