#pragma once

#include <functional>
#include <vector>

#include <QWidget>

class QToolButton;

namespace fernhollow::ui {

// A row of chips (a text and an icon) that flows onto further lines when it is narrow.
class FlowChips : public QWidget {
    Q_OBJECT
public:
    explicit FlowChips(QWidget* parent = nullptr);

    // `pressed` none: the caller connects the chip itself (a chip with a menu).
    QToolButton* addChip(const QString& text, const QString& icon, const QString& tooltip, std::function<void()> pressed);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the chips for `width` (when `apply`) and returns the height they take.
    int arrange(int width, bool apply) const;

    std::vector<QToolButton*> chips_;
};

}  // namespace fernhollow::ui
