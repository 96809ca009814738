/*
 * Builds a small rich-text help window about the fuzzy match methods and opens it without blocking
 * its caller. The text is assembled as one HTML string: an introduction, an entry for each method
 * offered for new rules, and a note on older methods. Each entry pairs a title written here with a
 * hint looked up by method id.
 */
#include "ui/editors/fuzzy_match_method_help.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/models/join_table_config.h"

namespace fernhollow::ui {

QDialog* showFuzzyMatchMethodHelpDialog(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("fuzzyMatchMethodHelp");
    dialog->setWindowTitle("Fuzzy match methods");
    // Closing frees the dialog, so a caller must not keep the returned pointer beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedWidth(520);
    auto* layout = new QVBoxLayout(dialog);
    QString html =
        "<p>Choose the method that best matches your field. For most vendor names, people names, and short "
        "addresses, keep the default (Jaro\u2013Winkler).</p>";
    const std::pair<const char*, const char*> entries[] = {
        {"Name / short text (Jaro\u2013Winkler) (most commonly used)", "jaro_winkler"},
        {"Typos / edit distance (Levenshtein)", "levenshtein"},
        {"Codes / same length (Hamming)", "hamming"},
    };
    // The hint comes from FuzzyMatchMethod::displayHint, which the join options panel also shows,
    // so both places give the same wording. Title and hint are escaped because they are placed
    // inside markup.
    for (const auto& [title, method] : entries) {
        html += "<p><b>" + QString(title).toHtmlEscaped() + "</b><br>" +
                QString::fromStdString(FuzzyMatchMethod::displayHint(std::string(method))).toHtmlEscaped() + "</p>";
    }
    html +=
        "<p><i>Older projects may still use other methods (Jaro, Jaccard, Damerau\u2013Levenshtein). Those continue "
        "to work if already saved; new rules should use one of the three options above.</i></p>";
    auto* text = new QTextBrowser;
    text->setObjectName("fuzzyHelpText");
    text->setHtml(html);
    text->setMinimumHeight(280);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setObjectName("closeHelp");
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
    return dialog;
}

}  // namespace fernhollow::ui
