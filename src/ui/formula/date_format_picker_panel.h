#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "core/models/flexible_date_parse_spec.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace fernhollow::ui {

// How text values are read as dates (or date-times): "auto", the offered preset formats and a
// custom strptime pattern. The owner holds the FlexibleDateParseSpec and calls setSpec after each change; the
// option the owner suggests from samples is marked with an arrow.
class DateFormatPickerPanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool dateTime = false;
        std::optional<std::string> suggestedKey;
        QString statusText;
        bool enabled = true;
        bool busy = false;
        std::function<void()> onSuggest;  // none: no suggest button
    };
    DateFormatPickerPanel(FlexibleDateParseSpec spec, Options options, QWidget* parent = nullptr);

    // The options shown: key and label, in order.
    static std::vector<std::pair<std::string, std::string>> optionsFor(bool dateTime);
    static std::string selectedKey(const FlexibleDateParseSpec& spec);

    void setSpec(const FlexibleDateParseSpec& spec);
    void setOptions(const Options& options);
    const FlexibleDateParseSpec& spec() const { return spec_; }
    void applyKey(const std::string& key);
    QLineEdit* customField() const { return custom_; }

signals:
    void specChanged(const fernhollow::FlexibleDateParseSpec& spec);

private:
    void rebuild();

    FlexibleDateParseSpec spec_;
    Options options_;
    QVBoxLayout* rows_ = nullptr;
    QLineEdit* custom_ = nullptr;
    QLabel* status_ = nullptr;
    QToolButton* suggest_ = nullptr;
    QWidget* busyMark_ = nullptr;
    QLabel* title_ = nullptr;
};

}  // namespace fernhollow::ui
