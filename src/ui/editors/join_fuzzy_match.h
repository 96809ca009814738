#pragma once

#include <functional>

#include <QWidget>

#include "core/models/join_table_config.h"

class QLineEdit;

namespace fernhollow::ui {

// The options of one Fuzzy join condition: method (with its help), strength or a custom
// threshold, and the case, blank and match-score flags. `changed` carries what the user changed;
// `thresholdTyped` the custom threshold text as typed.
class FuzzyMatchOptionsPanel : public QWidget {
    Q_OBJECT
public:
    FuzzyMatchOptionsPanel(const FuzzyMatchConfig& options, const QString& thresholdText, QWidget* parent = nullptr);

signals:
    void changed(const fernhollow::FuzzyMatchConfig::Changes& changes);
    void thresholdTyped(const QString& text);
};

}  // namespace fernhollow::ui
