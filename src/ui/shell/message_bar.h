#pragma once

#include <QFrame>
#include <QRect>
#include <QString>

#include <vector>

class QLabel;
class QToolButton;

namespace fernhollow::ui {

// The short message at the foot of the window ("Fernhollow project created: Ledger"). One per
// window: a new message replaces the one on view. Green for success, red for errors, orange for
// warnings. It hides after its time, or when its "\u00d7" is clicked, so that it never stays over
// the controls under it.
class MessageBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { info, success, warning, error };

    static MessageBar* show(QWidget* window, const QString& text, Kind kind, int durationMs = 4000);
    // The bar on view in `window`, if any (tests read its text).
    static MessageBar* current(QWidget* window);

    QString text() const;
    Kind kind() const { return kind_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MessageBar(QWidget* window);
    void place();
    std::vector<QRect> obstacles();

    QLabel* label_;
    QToolButton* close_;
    Kind kind_ = Kind::info;
};

}  // namespace fernhollow::ui
