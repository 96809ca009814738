/*
 * Builds the AI settings dialog and keeps its form in step with the caller's settings document.
 * The constructor creates a collapsible section per engine, fills the form from the document and
 * connects the editing signals afterwards, so filling does not count as editing. From then on
 * accepted edits go straight into the document in memory, while `writer_` is called by Save and by
 * the master switch. Connection tests use the engine values typed in the form, run through the
 * request runner and report into that engine's log. The widgets and running flag of each engine
 * sit in `tests_`, which `buildSection` must fill before other code reads it.
 */
#include "ui/chatbot/ai_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/chatbot/ai_service.h"
#include "core/models/app_settings.h"
#include "ui/chatbot/ai_request_runner.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace ai_settings_page_detail {

// One row of a combo box. The label is what the user sees; the value is kept as item data, and the
// model boxes are searched and read by that value, so a label can change without touching stored
// settings.
struct Choice {
    const char* label;
    const char* value;
};
// The row order must follow the numeric values of `AIProvider`, because the page casts the
// selected index to the provider and back instead of looking up the value.
const Choice kEngines[] = {{"OpenAI", "openai"}, {"Google Gemini", "gemini"}, {"Ollama (Local)", "ollama"}};
// The values are the ids written to the settings. A stored id that matches no row leaves the box
// without a selection, and `updateAiSettings` then keeps the stored id.
const Choice kOpenAiModels[] = {{"GPT-4o Mini (Cheapest)", "gpt-4o-mini"},
                                {"GPT-4o (Most Capable)", "gpt-4o"},
                                {"GPT-4 Turbo", "gpt-4-turbo"},
                                {"GPT-3.5 Turbo", "gpt-3.5-turbo"}};
// A stored id stays selected at the next opening only if `sanitizeGeminiModel` lists it too. The
// two legacy rows are not listed there, so a stored "gemini-2.5-pro" gives way to the default.
const Choice kGeminiModels[] = {{"Gemini 3.5 Flash (Recommended)", "gemini-3.5-flash"},
                                {"Gemini 3.1 Flash-Lite", "gemini-3.1-flash-lite"},
                                {"Gemini 3.6 Flash", "gemini-3.6-flash"},
                                {"Gemini 2.5 Flash (Legacy)", "gemini-2.5-flash"},
                                {"Gemini 2.5 Pro (Legacy)", "gemini-2.5-pro"}};

// The rows that differ between the three engine tests.
struct EngineTexts {
    AIProvider provider;
    const char* name;
    const char* success;
};
// The constructor also walks this table to connect the test buttons, so each provider named here
// needs a section built for it first.
const EngineTexts kEngineTexts[] = {
    {AIProvider::openai, "OpenAI", "\u2714 OpenAI connection successful! Your API key is working."},
    {AIProvider::gemini, "Gemini", "\u2714 Gemini connection successful! Your API key is working."},
    {AIProvider::ollama, "Ollama", "\u2714 Ollama connection successful!"},
};
// A provider without a row gets the first one, OpenAI, so the returned reference is valid for any
// input.
const EngineTexts& engineTexts(AIProvider provider) {
    for (const EngineTexts& texts : kEngineTexts)
        if (texts.provider == provider) return texts;
    return kEngineTexts[0];
}

// Turns blank input into "no key" rather than an empty key: "  abc " gives "abc", while "   "
// gives nullopt.
std::optional<std::string> keyOrNone(const QLineEdit* field) {
    const std::string text = field->text().trimmed().toStdString();
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Creates a small, word-wrapped explanatory label. Wrapping matters in the scroll area, whose
// horizontal scroll bar is switched off.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Theme::font(TextStyle::bodySmall));
    return label;
}

// Taking the array by reference lets the compiler deduce its length, so a row added to a table
// appears in its box without a count to update.
template <std::size_t N>
void fillChoices(QComboBox* box, const Choice (&choices)[N]) {
    for (const Choice& choice : choices) box->addItem(QString::fromUtf8(choice.label), QString::fromLatin1(choice.value));
}

}  // namespace ai_settings_page_detail

// Trims the id and returns it if it is one of the three listed, otherwise the default model. "
// gemini-3.6-flash " comes back without its spaces; an empty or unknown id becomes the default.
std::string AiSettingsPage::sanitizeGeminiModel(const std::string& model) {
    const std::string id = QString::fromStdString(model).trimmed().toStdString();
    for (const char* offered : {"gemini-3.5-flash", "gemini-3.1-flash-lite", "gemini-3.6-flash"})
        if (id == offered) return id;
    return AppSettings::kDefaultGeminiModel;
}

AiSettingsPage::AiSettingsPage(AppSettings& settings, std::function<bool(const AppSettings&)> save, QWidget* parent)
    : QDialog(parent), settings_(settings), writer_(std::move(save)) {
    using namespace ai_settings_page_detail;
    // Without a writer from the caller, the document saves itself. After this line `writer_` can
    // be called without a check.
    if (!writer_) writer_ = [](const AppSettings& document) { return document.save(); };
    // The page owns the runner as its parent, so the runner is destroyed together with the page.
    runner_ = new AiRequestRunner(this);
    auto* column = beginDialog(this, QStringLiteral("aiSettingsPage"), QStringLiteral("AI Settings"));
    resize(760, kPreferredHeight);
    auto* masterRow = new QHBoxLayout;
    master_ = new QCheckBox(QStringLiteral("Enable the AI assistant for this app"), this);
    master_->setObjectName(QStringLiteral("aiMasterSwitch"));
    masterRow->addWidget(master_);
    masterRow->addStretch(1);
    column->addLayout(masterRow);
    column->addWidget(caption(QStringLiteral("When on, choose an AI engine below and configure its connection. When off, AI "
                                             "stays disabled and the configuration panel stays hidden."),
                              this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aiSettingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Everything below the master switch lives in this one widget, so `refreshLayout` can show or
    // hide the whole configuration at once.
    panel_ = new QWidget(scroll);
    auto* body = new QVBoxLayout(panel_);
    body->addWidget(new QLabel(QStringLiteral("Active AI engine"), panel_));
    engine_ = new QComboBox(panel_);
    engine_->setObjectName(QStringLiteral("aiEngineChoice"));
    fillChoices(engine_, kEngines);
    body->addWidget(engine_);
    body->addWidget(caption(QStringLiteral("Only the selected engine is used by the AI assistant and AI Explorer."), panel_));

    // OpenAI
    QWidget* openAi = buildSection(AIProvider::openai, QStringLiteral("OpenAI Settings"), panel_);
    // The cast holds because `buildSection` gives each body a QVBoxLayout. The section has to be
    // built first: `tests_[...]` on a missing provider would insert an entry whose body is null.
    auto* openAiBody = static_cast<QVBoxLayout*>(tests_[AIProvider::openai].body->layout());
    openAiKey_ = keyRow(QStringLiteral("OpenAI API Key"), QStringLiteral("Your OpenAI API key for AI assistant functionality"),
                        QStringLiteral("sk-..."), QStringLiteral("openAiKeyField"), tests_[AIProvider::openai].body, openAiBody);
    // Labels and boxes created with the section as parent are moved under the body when its layout
    // takes them, so they fold away with the body.
    openAiBody->addWidget(caption(QStringLiteral("Get your API key from: https://platform.openai.com/api-keys"), openAi));
    openAiBody->addWidget(new QLabel(QStringLiteral("AI Model"), openAi));
    openAiModel_ = new QComboBox(openAi);
    openAiModel_->setObjectName(QStringLiteral("openAiModelChoice"));
    fillChoices(openAiModel_, kOpenAiModels);
    openAiBody->addWidget(openAiModel_);
    openAiBody->addWidget(caption(QStringLiteral("Select the AI model to use for responses"), openAi));
    // `buildSection` creates the button and the log but leaves them out of the layout; they are
    // added here so that they come after the engine's own fields.
    openAiBody->addWidget(tests_[AIProvider::openai].button);
    openAiBody->addWidget(tests_[AIProvider::openai].log);
    body->addWidget(openAi);

    // Gemini
    QWidget* gemini = buildSection(AIProvider::gemini, QStringLiteral("Gemini Settings"), panel_);
    auto* geminiBody = static_cast<QVBoxLayout*>(tests_[AIProvider::gemini].body->layout());
    geminiKey_ = keyRow(QStringLiteral("Gemini API Key"), QStringLiteral("Your Google AI Studio / Gemini API key"),
                        QStringLiteral("AIza..."), QStringLiteral("geminiKeyField"), tests_[AIProvider::gemini].body, geminiBody);
    geminiBody->addWidget(caption(QStringLiteral("Get your API key from: https://aistudio.google.com/app/apikey"), gemini));
    geminiBody->addWidget(new QLabel(QStringLiteral("Gemini Model"), gemini));
    geminiModel_ = new QComboBox(gemini);
    geminiModel_->setObjectName(QStringLiteral("geminiModelChoice"));
    fillChoices(geminiModel_, kGeminiModels);
    geminiBody->addWidget(geminiModel_);
    geminiBody->addWidget(caption(QStringLiteral("Select the Gemini model to use for responses"), gemini));
    geminiBody->addWidget(tests_[AIProvider::gemini].button);
    geminiBody->addWidget(tests_[AIProvider::gemini].log);
    body->addWidget(gemini);

    // Ollama
    QWidget* ollama = buildSection(AIProvider::ollama, QStringLiteral("Ollama Settings"), panel_);
    auto* ollamaBody = static_cast<QVBoxLayout*>(tests_[AIProvider::ollama].body->layout());
    ollamaBody->addWidget(new QLabel(QStringLiteral("Ollama Base URL"), ollama));
    ollamaUrl_ = new QLineEdit(ollama);
    ollamaUrl_->setObjectName(QStringLiteral("ollamaUrlField"));
    // The placeholder shows the address that `updateAiSettings` stores when the field is left
    // blank.
    ollamaUrl_->setPlaceholderText(QString::fromLatin1(AppSettings::kDefaultOllamaBaseUrl));
    ollamaBody->addWidget(ollamaUrl_);
    ollamaBody->addWidget(caption(QStringLiteral("Local Ollama server address (default port 11434)"), ollama));
    ollamaBody->addWidget(new QLabel(QStringLiteral("Ollama Model"), ollama));
    ollamaModel_ = new QLineEdit(ollama);
    ollamaModel_->setObjectName(QStringLiteral("ollamaModelField"));
    ollamaModel_->setPlaceholderText(QStringLiteral("llama3.2"));
    ollamaBody->addWidget(ollamaModel_);
    ollamaBody->addWidget(caption(QStringLiteral("Model name as shown by `ollama list` (e.g. llama3.2, mistral)"), ollama));
    ollamaBody->addWidget(caption(QStringLiteral("Install Ollama from https://ollama.com then pull a model, e.g. `ollama pull llama3.2`."), ollama));
    ollamaBody->addWidget(tests_[AIProvider::ollama].button);
    ollamaBody->addWidget(tests_[AIProvider::ollama].log);
    body->addWidget(ollama);

    // The limits apply to every engine.
    auto* limits = new QFrame(panel_);
    limits->setObjectName(QStringLiteral("aiTokenLimits"));
    limits->setProperty("panel", QStringLiteral("card"));
    auto* limitsColumn = new QVBoxLayout(limits);
    auto* limitsTitle = new QLabel(QStringLiteral("Token Limits"), limits);
    limitsTitle->setFont(Theme::font(TextStyle::titleSmall));
    limitsColumn->addWidget(limitsTitle);
    limitsColumn->addWidget(caption(QStringLiteral("Higher limits allow longer conversations and responses but increase costs."), limits));
    auto* form = new QFormLayout;
    maxResponse_ = new QLineEdit(limits);
    maxResponse_->setObjectName(QStringLiteral("maxResponseTokensField"));
    maxResponse_->setPlaceholderText(QStringLiteral("1000"));
    maxResponse_->setToolTip(QStringLiteral("Maximum tokens for AI responses (100-8000)"));
    maxContext_ = new QLineEdit(limits);
    maxContext_->setObjectName(QStringLiteral("maxContextTokensField"));
    maxContext_->setPlaceholderText(QStringLiteral("4000"));
    maxContext_->setToolTip(QStringLiteral("Maximum tokens for conversation history (1000-16000)"));
    form->addRow(QStringLiteral("Max Response Tokens"), maxResponse_);
    form->addRow(QString(), caption(QStringLiteral("Maximum tokens for AI responses (100-8000)"), limits));
    form->addRow(QStringLiteral("Max Context Tokens"), maxContext_);
    form->addRow(QString(), caption(QStringLiteral("Maximum tokens for conversation history (1000-16000)"), limits));
    limitsColumn->addLayout(form);
    openAiBody->addWidget(limits);

    // Save stands below the scrolling form, so it shows however short the window is.
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    save_ = new QPushButton(QStringLiteral("Save AI Settings"), this);
    save_->setObjectName(QStringLiteral("aiSettingsSave"));
    save_->setIcon(IconFont::icon(QStringLiteral("save"), Theme::instance().color(ColorRole::onPrimary), 18));
    saveRow->addWidget(save_);
    body->addStretch(1);
    // The panel is handed to the scroll area after its layout is complete. QScrollArea expects the
    // layout to be set before this call, and it takes ownership of the widget.
    scroll->setWidget(panel_);
    column->addWidget(scroll, 1);
    column->addLayout(saveRow);

    // Opening: the form from the document; an outdated Gemini model is replaced at once.
    filling_ = true;
    // The switch is set before its `toggled` signal is connected. `masterSwitched` does not look
    // at `filling_`, so with an earlier connection, opening the page with AI enabled would already
    // call the writer.
    master_->setChecked(settings_.aiEnabled);
    engine_->setCurrentIndex(static_cast<int>(settings_.aiProvider));
    openAiKey_->setText(qs(settings_.aiApiKey.value_or("")));
    // `findData` gives -1 for an unlisted model, which clears the selection instead of picking a
    // wrong row.
    openAiModel_->setCurrentIndex(openAiModel_->findData(qs(settings_.aiModel)));
    geminiKey_->setText(qs(settings_.geminiApiKey.value_or("")));
    // The replacement changes the document in memory only; it reaches the file with the next
    // write. It must come before the lookup below, which searches for the replaced id.
    settings_.geminiModel = sanitizeGeminiModel(settings_.geminiModel);
    geminiModel_->setCurrentIndex(geminiModel_->findData(qs(settings_.geminiModel)));
    ollamaUrl_->setText(qs(settings_.ollamaBaseUrl));
    ollamaModel_->setText(qs(settings_.ollamaModel));
    maxResponse_->setText(QString::number(settings_.aiMaxResponseTokens));
    maxContext_->setText(QString::number(settings_.aiMaxContextTokens));
    filling_ = false;
    // The engine box is not connected yet, so setting its index above opened no section. This call
    // and the next bring the sections and the panel into their first state.
    syncExpansionToProvider();
    refreshLayout();

    for (QLineEdit* field : {openAiKey_, geminiKey_, ollamaUrl_, ollamaModel_})
        connect(field, &QLineEdit::textChanged, this, &AiSettingsPage::updateAiSettings);
    for (QComboBox* box : {openAiModel_, geminiModel_})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, &AiSettingsPage::updateAiSettings);
    // The sections follow the new engine first, then the document takes it over. Both steps read
    // the box's current index, so neither needs the signal's argument.
    connect(engine_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        syncExpansionToProvider();
        updateAiSettings();
    });
    // Connects a number field to one integer member of the settings, given as a member pointer.
    // The inner lambda copies the bounds and the pointer, since the parameters are gone once this
    // helper returns.
    const auto limit = [this](QLineEdit* field, int low, int high, int AppSettings::*target) {
        connect(field, &QLineEdit::textChanged, this, [this, low, high, target](const QString& text) {
            bool ok = false;
            const int value = text.trimmed().toInt(&ok);
            // Text that is not a number or lies outside the range is ignored and the last accepted
            // value stays. Typing 1200 into the response field skips "1" and "12", stores 120,
            // then stores 1200.
            if (!ok || value < low || value > high) return;
            settings_.*target = value;
            updateAiSettings();
        });
    };
    limit(maxResponse_, 100, 8000, &AppSettings::aiMaxResponseTokens);
    limit(maxContext_, 1000, 16000, &AppSettings::aiMaxContextTokens);
    connect(master_, &QCheckBox::toggled, this, &AiSettingsPage::masterSwitched);
    connect(save_, &QPushButton::clicked, this, &AiSettingsPage::saveSettings);
    // The provider is copied into each handler, so a button starts the test of its own engine
    // whichever one is selected.
    for (const EngineTexts& texts : kEngineTexts) {
        const AIProvider provider = texts.provider;
        connect(tests_[provider].button, &QPushButton::clicked, this, [this, provider] { runTest(provider); });
    }
}

// The fit runs at each showing, after the base class has handled the event, and aims for the same
// height the constructor asked for.
void AiSettingsPage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitDialogIntoWindow(this, kPreferredHeight);
}

AiSettingsPage::~AiSettingsPage() = default;

// Shows the page without blocking and returns it. The page keeps a reference to `settings`, so the
// document must outlive it. The page deletes itself on closing, so a caller must not keep the
// returned pointer beyond that without a guard.
AiSettingsPage* AiSettingsPage::open(QWidget* parent, AppSettings& settings, std::function<void()> saved,
                                     std::function<bool(const AppSettings&)> save) {
    auto* page = new AiSettingsPage(settings, std::move(save), parent);
    page->setAttribute(Qt::WA_DeleteOnClose);
    // `saved` hangs on `accepted`, which `saveSettings` triggers only after the writer succeeded.
    // A failed write leaves the page open and does not run it.
    connect(page, &QDialog::accepted, page, [saved = std::move(saved)] {
        if (saved) saved();
    });
    // The base class must be named, because the static `open` of this class hides `QDialog::open`.
    page->QDialog::open();
    return page;
}

// Any provider other than Gemini yields the OpenAI field. That includes Ollama, which has no key
// field on this page.
QLineEdit* AiSettingsPage::keyField(AIProvider provider) const {
    return provider == AIProvider::gemini ? geminiKey_ : openAiKey_;
}

// Creates the frame of one engine: a header button that folds the body, the body with an empty
// layout, and the test button and log. It registers them in `tests_`; the caller fills the body
// and adds the section to the page.
QWidget* AiSettingsPage::buildSection(AIProvider provider, const QString& title, QWidget* parent) {
    auto* section = new QFrame(parent);
    section->setObjectName(qs("aiSection_" + aiProviderName(provider)));
    section->setProperty("panel", QStringLiteral("card"));
    auto* column = new QVBoxLayout(section);
    auto* toggle = new QToolButton(section);
    toggle->setObjectName(qs("aiSectionToggle_" + aiProviderName(provider)));
    toggle->setText(title);
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setFont(Theme::font(TextStyle::titleSmall));
    toggle->setAutoRaise(true);
    column->addWidget(toggle);
    auto* body = new QWidget(section);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(8, 0, 8, 8);
    auto* button = new QPushButton(qs("Test " + std::string(ai_settings_page_detail::engineTexts(provider).name) + " Connection"), body);
    button->setObjectName(qs("aiTest_" + aiProviderName(provider)));
    auto* log = new QPlainTextEdit(body);
    log->setObjectName(qs("aiTestLog_" + aiProviderName(provider)));
    log->setReadOnly(true);
    log->setFixedHeight(150);
    log->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
    // The log takes no room until `runTest` shows it for the first test.
    log->hide();
    column->addWidget(body);
    // A click on the header only folds or unfolds this section. It does not change the selected
    // engine, so the settings of another engine can be viewed and edited too.
    connect(toggle, &QToolButton::toggled, body, [toggle, body, title](bool open) {
        body->setVisible(open);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        (void)title;
    });
    (void)bodyColumn;
    // The entry starts with `running` false. The raw pointers stay owned by their parent widgets,
    // not by the map.
    tests_[provider] = EngineTest{section, body, button, log, false};
    return section;
}

// Adds a labelled password field with an eye button to `into` and returns the field. The eye's
// object name is the field's name plus "Eye", for example "geminiKeyFieldEye".
QLineEdit* AiSettingsPage::keyRow(const QString& label, const QString& captionText, const QString& hint,
                                  const QString& name, QWidget* parent, QVBoxLayout* into) {
    into->addWidget(new QLabel(label, parent));
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(hint);
    auto* eye = new QToolButton(parent);
    eye->setObjectName(name + QStringLiteral("Eye"));
    eye->setIcon(IconFont::icon(QStringLiteral("visibility"), Theme::instance().color(ColorRole::onSurfaceVariant), 18));
    eye->setToolTip(QStringLiteral("Show API key"));
    connect(eye, &QToolButton::clicked, field, [field, eye] {
        // The state is read before the echo mode changes, so mode, tooltip and icon all follow
        // from the same value. Only the display changes; the text stays, so no edit is reported.
        const bool hidden = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setToolTip(hidden ? QStringLiteral("Hide API key") : QStringLiteral("Show API key"));
        eye->setIcon(IconFont::icon(hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                    Theme::instance().color(ColorRole::onSurfaceVariant), 18));
    });
    row->addWidget(field, 1);
    row->addWidget(eye);
    into->addLayout(row);
    into->addWidget(ai_settings_page_detail::caption(captionText, parent));
    return field;
}

// Copies the engine choice, keys, models and address from the form into the document. The token
// limits and the master switch are left out, as their own handlers store them.
void AiSettingsPage::updateAiSettings() {
    using namespace ai_settings_page_detail;
    if (filling_) return;
    // An empty selection has index -1, which is raised to 0 so that the cast yields the first
    // provider.
    settings_.aiProvider = static_cast<AIProvider>(std::max(0, engine_->currentIndex()));
    settings_.aiApiKey = keyOrNone(openAiKey_);
    // Without a selection the stored model is kept rather than overwritten with an empty string.
    if (openAiModel_->currentIndex() >= 0) settings_.aiModel = openAiModel_->currentData().toString().toStdString();
    settings_.geminiApiKey = keyOrNone(geminiKey_);
    if (geminiModel_->currentIndex() >= 0) settings_.geminiModel = geminiModel_->currentData().toString().toStdString();
    const std::string url = ollamaUrl_->text().trimmed().toStdString();
    // A blank address or model is replaced by its default in the document only; the field itself
    // stays blank and shows its placeholder.
    settings_.ollamaBaseUrl = url.empty() ? AppSettings::kDefaultOllamaBaseUrl : url;
    const std::string model = ollamaModel_->text().trimmed().toStdString();
    settings_.ollamaModel = model.empty() ? "llama3.2" : model;
}

// Opens the section of the selected engine, closes the others and marks the open one as active. It
// also undoes any folding the user did by hand.
void AiSettingsPage::syncExpansionToProvider() {
    const auto chosen = static_cast<AIProvider>(std::max(0, engine_->currentIndex()));
    for (auto& [provider, test] : tests_) {
        // The header is a direct child of the section, while the eye button sits deeper in the
        // body. `findChild` prefers the more direct child, so it returns the header.
        auto* toggle = test.section->findChild<QToolButton*>();
        toggle->setChecked(provider == chosen);
        // `setChecked` emits `toggled` only on a change. A header that starts unchecked and stays
        // so would leave its body visible, hence body and arrow are also set directly.
        test.body->setVisible(provider == chosen);
        toggle->setArrowType(provider == chosen ? Qt::DownArrow : Qt::RightArrow);
        // Cuts off an earlier marker before adding a new one, so repeated calls do not pile them
        // up: "OpenAI Settings  ·  Active" becomes "OpenAI Settings" again.
        const QString title = toggle->text().section(QStringLiteral("  \u00B7  "), 0, 0);
        toggle->setText(provider == chosen ? title + QStringLiteral("  \u00B7  Active") : title);
    }
}

void AiSettingsPage::refreshLayout() { panel_->setVisible(master_->isChecked()); }

// Applies the switch and writes it at once, without waiting for Save. The writer receives the
// whole document, so the flag must be set before the call and put back if the write fails.
void AiSettingsPage::masterSwitched(bool on) {
    const bool before = settings_.aiEnabled;
    settings_.aiEnabled = on;
    refreshLayout();
    if (!writer_(settings_)) {
        settings_.aiEnabled = before;
        // Signals are blocked while the box goes back. Otherwise `toggled` would run this method
        // again and try a second write. The panel then needs its own refresh.
        const QSignalBlocker block(master_);
        master_->setChecked(before);
        refreshLayout();
        MessageBar::show(this, QStringLiteral("Could not save AI preference"), MessageBar::Kind::error, 4000);
    }
}

// Writes the document and closes the page on success. On failure the page stays open with the
// button enabled again, so the user can retry.
void AiSettingsPage::saveSettings() {
    save_->setEnabled(false);
    save_->setText(QStringLiteral("Saving..."));
    updateAiSettings();
    const bool saved = writer_(settings_);
    save_->setText(QStringLiteral("Save AI Settings"));
    save_->setEnabled(true);
    if (!saved) {
        MessageBar::show(this, QStringLiteral("Failed to save AI settings"), MessageBar::Kind::error, 4000);
        return;
    }
    // This page is about to close, so the success message goes to the parent's window, where it
    // can outlast the page.
    if (parentWidget())
        MessageBar::show(parentWidget()->window(), QStringLiteral("AI settings saved successfully"), MessageBar::Kind::success, 4000);
    accept();
}

// Tests one engine with the values now in its fields, saved or not. Each engine has its own
// running flag, so a second test of the same engine is refused while other engines can still be
// tested.
void AiSettingsPage::runTest(AIProvider provider) {
    using namespace ai_settings_page_detail;
    EngineTest& test = tests_[provider];
    if (test.running) return;
    const EngineTexts& texts = engineTexts(provider);
    test.running = true;
    test.log->clear();
    test.log->appendPlainText(qs(std::string("Starting ") + texts.name + " connection test..."));
    test.log->show();
    test.button->setEnabled(false);
    test.button->setText(qs(std::string("Testing ") + texts.name + "..."));
    ChatSettings record;
    record.provider = provider;
    // The limits come from the document instead of the fields, so an out-of-range entry still
    // being typed is not sent.
    record.maxResponseTokens = settings_.aiMaxResponseTokens;
    record.maxContextTokens = settings_.aiMaxContextTokens;
    if (provider == AIProvider::openai) {
        record.apiKey = openAiKey_->text().trimmed().toStdString();
        record.model = openAiModel_->currentData().toString().toStdString();
    } else if (provider == AIProvider::gemini) {
        record.apiKey = geminiKey_->text().trimmed().toStdString();
        record.model = geminiModel_->currentData().toString().toStdString();
    } else {
        record.model = ollamaModel_->text().trimmed().toStdString();
        const std::string url = ollamaUrl_->text().trimmed().toStdString();
        record.ollamaBaseUrl = url.empty() ? AppSettings::kDefaultOllamaBaseUrl : url;
    }
    // The guarded pointer becomes null when the page is destroyed. An outcome that arrives after
    // closing then returns before it touches any widget.
    QPointer<AiSettingsPage> self(this);
    runner_->test(record, [self, provider](bool passed, std::vector<std::string> lines) {
        if (!self) return;
        // The entry is looked up again through the guarded page instead of capturing the reference
        // `test`, which would dangle once the page is gone.
        EngineTest& done = self->tests_[provider];
        const EngineTexts& names = engineTexts(provider);
        for (const std::string& line : lines) done.log->appendPlainText(qs(line));
        done.log->appendPlainText(passed ? QStringLiteral("\u2714 Connection successful!") : QStringLiteral("\u2716 Connection failed"));
        // The flag and the button are restored before `testFinished` is emitted, so a receiver of
        // the signal can start the same test again right away.
        done.running = false;
        done.button->setEnabled(true);
        done.button->setText(qs(std::string("Test ") + names.name + " Connection"));
        MessageBar::show(self, passed ? qs(names.success)
                                      : qs(std::string("\u2716 ") + names.name + " connection failed. Check the debug log for details."),
                         passed ? MessageBar::Kind::success : MessageBar::Kind::error, 4000);
        emit self->testFinished(provider, passed);
    });
}

}  // namespace fernhollow::ui
