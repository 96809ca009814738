// The AI assistant on the assembled window, against a stand-in provider on loopback: a
// conversation on each provider, a drafted flow and drafted SQL taken over, errors shown, keys
// kept out of every text.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/chatbot/ai_service.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_model.h"
#include "core/models/app_settings.h"
#include "core/project_items/sql_script_store.h"
#include "core/secrets/secrets_repository.h"
#include "core/shell/main_page_state.h"
#include "core/shell/root_app_state.h"
#include "core/utils/app_paths.h"
#include "core/utils/data_protection.h"
#include "support/fake_ai_provider.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/chatbot/ai_assistant.h"
#include "ui/chatbot/ai_settings_page.h"
#include "ui/chatbot/chatbot_composer.h"
#include "ui/chatbot/chatbot_thread.h"
#include "ui/chatbot/chatbot_window.h"
#include "ui/chatbot/sql_selection_context_chip.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/runs/manual_sql_dialog.h"
#include "ui/assembly/application_assembly.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/start_screen.h"
#include "core/shell/shell_command.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sql_script_editor_view.h"
#include "ui/viewer/ai_explorer_view.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow::ui {
namespace {

using testing::FakeAiProvider;

const QString kScreens = QStringLiteral("chatbot");
// The two keys differ so that a failed check tells which one turned up. expectNoKeyAnywhere looks
// for them as plain text, so a key stored in another form, as in the settings file, doesn't count
// as a match.
const std::string kOpenAiKey = "sk-window-test-0123456789KEYVALUE";
const std::string kGeminiKey = "AIzaWindowTestGemini0123456789";

// Ties a provider setting to the route on which the fake server is called for it. The two must
// agree in each row: the test scripts the reply on the route and reads the request back from it,
// while the application picks the provider by the setting.
struct ProviderCase {
    const char* name;
    AIProvider provider;
    FakeAiProvider::Route route;
};
const ProviderCase kProviders[] = {
    {"openai", AIProvider::openai, FakeAiProvider::openAiChat},
    {"gemini", AIProvider::gemini, FakeAiProvider::geminiGenerate},
    {"ollama", AIProvider::ollama, FakeAiProvider::ollamaChat},
};

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
// string, so a project without a .wal file passes a search for unwanted text.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture that runs the whole application on a small project, with the provider addresses pointing
// to a fake server. A test usually calls use() to fill in the settings, scripts the server's
// answer, opens the panel with openPanel() and sends a message with ask(); it then reads the last
// bubble and the request the server received. use() changes the settings in memory only, so a part
// of the application that reads the settings file needs a save first.
class ChatbotWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        AIService::setEndpoints({server.base(), server.base()});
        AIService::setTimeouts({});
        path = (dir / "Audit.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        // Gives ids 0 to 5 with amounts 0, 10.5, 21, 31.5, 42 and 52.5. Tests depend on these
        // numbers: 52.5 is the value looked for when checking that no rows are sent, and amount >
        // 20 leaves the four rows with ids 2 to 5.
        db.execute("CREATE TABLE Ledger AS SELECT range AS id, CAST(range * 10.5 AS DOUBLE) AS amount FROM range(6)");
        db.closeProject();
        AppSettings quiet;
        quiet.startupSetupGuideDismissed = true;  // its card would cover the composer in the screenshots
        ASSERT_TRUE(quiet.save());
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1400, 860);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        // The sidebar fills after the start, through the event loop. Waiting here means the table
        // list is known before a test sends its first request.
        QTRY_VERIFY(!app->sidebar().contents().tables.empty());
        // The start's "project loaded" bar would cover the composer in the screenshots.
        if (MessageBar* bar = MessageBar::current(&app->window())) bar->deleteLater();
        // Belongs to app, so it is invalid once TearDown has reset app.
        assistant = &app->assistant();
    }
    // The application goes first, as its window and worker still use the database manager. The
    // manager is a process-wide instance, so its project has to be closed, and the static
    // addresses and timeouts reset, or the next test would start with what this one left.
    void TearDown() override {
        app.reset();
        db.closeProject();
        AIService::setEndpoints({});
        AIService::setTimeouts({});
    }

    AppSettings& settings() { return app->shell().rootState().settings(); }
    // Sets both keys whichever provider is chosen, so expectNoKeyAnywhere covers the unused key
    // too. Calling it again undoes a switched-off assistant or a removed key, but not changed
    // token limits; a table of cases that alters those has to do it last.
    void use(AIProvider provider) {
        AppSettings& document = settings();
        document.aiEnabled = true;
        document.aiProvider = provider;
        document.aiApiKey = kOpenAiKey;
        document.geminiApiKey = kGeminiKey;
        document.ollamaBaseUrl = server.base();
        document.ollamaModel = "llama3.2";
    }
    // The click toggles, so this is for a panel that is hidden; on a visible one it would close it
    // and the wait would fail. The checks are EXPECT with an early return because ASSERT can't be
    // used in a function that returns a value.
    ChatbotWindow* openPanel() {
        auto* button = app->window().findChild<QAbstractButton*>(QStringLiteral("toolButton_toggleAssistant"));
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        ChatbotWindow* panel = assistant->panel();
        EXPECT_TRUE(fernhollow::testing::waitForEvent([panel] { return panel->isVisible(); }));
        return panel;
    }
    // Types the request and presses the response button; waits for the reply or failure.
    bool ask(ChatbotWindow* panel, const QString& text, AIResponseType type) {
        QPlainTextEdit* field = panel->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, text);
        // The spy is connected before the click. wait() reports only a signal emitted while it
        // runs, which suits a reply that has to come back through the event loop. A result of
        // false means that nothing was handled within 10 seconds.
        QSignalSpy handled(panel, &ChatbotWindow::replyHandled);
        QTest::mouseClick(panel->composer()->button(type), Qt::LeftButton);
        return handled.wait(10000);
    }
    // Relies on findChildren returning the labels in the order they were added, so the newest
    // bubble comes last. A conversation without bubbles gives an empty string.
    QString lastBubbleText(ChatbotWindow* panel) const {
        const auto labels = panel->findChildren<QLabel*>(QStringLiteral("chatbotMessageText"));
        return labels.isEmpty() ? QString() : labels.last()->text();
    }
    // Polls the visible top-level widgets until one of them has the given object name, or has a
    // visible child with it, and returns it as Widget. The result is null if the wait runs out or
    // the name belongs to a widget of another type, so callers check it.
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        Widget* found = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible()) continue;
                if (top->objectName() == objectName && (found = qobject_cast<Widget*>(top))) return true;
                if ((found = top->findChild<Widget*>(objectName)) != nullptr && found->isVisible()) return true;
            }
            // Clears a match that was found but is still hidden; without this, a timeout would
            // hand the caller a widget that isn't shown.
            found = nullptr;
            return false;
        });
        return found;
    }
    // No key in anything the window shows, the project file or the settings file.
    void expectNoKeyAnywhere() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QLabel* label : top->findChildren<QLabel*>()) {
                EXPECT_FALSE(label->text().contains(QString::fromStdString(kOpenAiKey))) << label->objectName().toStdString();
                EXPECT_FALSE(label->text().contains(QString::fromStdString(kGeminiKey)));
            }
        }
        for (const std::string& line : AIService::debugLogs()) {
            EXPECT_EQ(line.find(kOpenAiKey), std::string::npos) << line;
            EXPECT_EQ(line.find(kGeminiKey), std::string::npos) << line;
        }
        // Saving first brings the settings file up to date with the keys now in memory, so the
        // search below looks at what save() makes of them.
        ASSERT_TRUE(settings().save());
        // The .wal file is DuckDB's write-ahead log: recent changes can be there and not yet in
        // the project file, so both are searched.
        for (const std::filesystem::path& file :
             {std::filesystem::path(path), std::filesystem::path(path + ".wal"), appSupportFolder() / AppSettings::kFileName}) {
            const std::string bytes = fileBytes(file);
            EXPECT_EQ(bytes.find(kOpenAiKey), std::string::npos) << file;
            EXPECT_EQ(bytes.find(kGeminiKey), std::string::npos) << file;
        }
    }
    void shot(QWidget* widget, const QString& name) { testing::saveScreenshot(widget, kScreens, name); }

    FakeAiProvider server;
    testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
    AiAssistant* assistant = nullptr;
};

TEST_F(ChatbotWindowTest, aConversationOnEachProviderCarriesTheProjectAndShowsTheReply) {
    for (const ProviderCase& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        use(provider.provider);
        // The reply names the provider, so a bubble left from the round before can't satisfy the
        // check on the shown text.
        server.reply(provider.route, std::string("Summarize Ledger by id, via ") + provider.name + ".");
        // From the second provider on the panel is already open, and openPanel() would toggle it
        // shut.
        ChatbotWindow* panel = assistant->panel()->isVisible() ? assistant->panel() : openPanel();
        ASSERT_TRUE(ask(panel, QStringLiteral("How do I total the ledger?"), AIResponseType::discussion));
        EXPECT_EQ(lastBubbleText(panel), QString::fromStdString(std::string("Summarize Ledger by id, via ") + provider.name + "."));
        const std::string sent = server.last(provider.route).body;
        // The schema goes out, with table name and column types, but not the data. 52.5 is the
        // largest amount in Ledger, 5 * 10.5, and would appear if the rows were sent along.
        EXPECT_NE(sent.find("Table: Ledger"), std::string::npos);
        EXPECT_NE(sent.find("amount: DOUBLE"), std::string::npos);
        EXPECT_EQ(sent.find("52.5"), std::string::npos);  // rows stay home
        EXPECT_TRUE(panel->composer()->field()->toPlainText().isEmpty());
        shot(&app->window(), QStringLiteral("conversation_") + QString::fromLatin1(provider.name));
    }
    expectNoKeyAnywhere();
}

// Each request carries the user's message once: the earlier turns as history, the new one wrapped
// with the project at the end; the first of a conversation has no history at all.
TEST_F(ChatbotWindowTest, eachRequestCarriesTheNewMessageOnce) {
    use(AIProvider::ollama);
    server.reply(FakeAiProvider::ollamaChat, "First answer.");
    ChatbotWindow* panel = openPanel();
    // Reads the last request afresh at each call and returns the contents of its user messages in
    // the order sent; messages of other roles are left out.
    const auto userTurns = [&] {
        std::vector<std::string> contents;
        const auto body = nlohmann::json::parse(server.last(FakeAiProvider::ollamaChat).body);
        for (const auto& message : body["messages"]) {
            if (message["role"] == "user") contents.push_back(message["content"].get<std::string>());
        }
        return contents;
    };
    const auto mentions = [](const std::vector<std::string>& contents, const std::string& text) {
        return std::count_if(contents.begin(), contents.end(),
                             [&](const std::string& c) { return c.find(text) != std::string::npos; });
    };
    ASSERT_TRUE(ask(panel, QStringLiteral("Which vendor is largest?"), AIResponseType::discussion));
    auto turns = userTurns();
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_NE(turns[0].find("Table: Ledger"), std::string::npos);
    EXPECT_EQ(mentions(turns, "Which vendor is largest?"), 1);

    server.reply(FakeAiProvider::ollamaChat, "Second answer.");
    ASSERT_TRUE(ask(panel, QStringLiteral("And the smallest?"), AIResponseType::discussion));
    turns = userTurns();
    // Two user messages now: the earlier question from the history, then the new one with the
    // project around it. A third would mean that the new question had also been added to the
    // history before sending.
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(mentions(turns, "Which vendor is largest?"), 1);
    EXPECT_EQ(mentions(turns, "And the smallest?"), 1);
    EXPECT_NE(turns[1].find("And the smallest?"), std::string::npos);
    const auto all = nlohmann::json::parse(server.last(FakeAiProvider::ollamaChat).body)["messages"];
    // The array ends with the first question, its answer and the new question, so the answer
    // stands at size - 2, just ahead of the last message.
    EXPECT_EQ(all[all.size() - 2]["content"], "First answer.");
}

TEST_F(ChatbotWindowTest, aContextPartTurnedOffIsNotSent) {
    use(AIProvider::ollama);
    server.reply(FakeAiProvider::ollamaChat, "ok");
    ChatbotWindow* panel = openPanel();
    // This part starts switched on, so one click turns it off. The test above finds the same text
    // in its request when the toggle is left alone.
    QTest::mouseClick(panel->composer()->partToggle("contextTables"), Qt::LeftButton);
    ASSERT_TRUE(ask(panel, QStringLiteral("Hello"), AIResponseType::discussion));
    EXPECT_EQ(server.last(FakeAiProvider::ollamaChat).body.find("Table: Ledger"), std::string::npos);
}

TEST_F(ChatbotWindowTest, aRefusedSendKeepsTheTypedText) {
    use(AIProvider::openai);
    ChatbotWindow* panel = openPanel();
    struct Case {
        const char* name;
        std::function<void(AppSettings&)> setUp;
        QString says;
    };
    // Each case breaks one condition for sending. In the last one 990 of 1000 tokens are set aside
    // for the reply, which leaves 10 for the request, too few for even a short message with its
    // context. It stands last because use() doesn't put the token limits back.
    const Case cases[] = {
        {"assistant off", [](AppSettings& s) { s.aiEnabled = false; }, QStringLiteral("Turn on the AI assistant")},
        {"no key", [](AppSettings& s) { s.aiApiKey.reset(); }, QStringLiteral("Enter the OpenAI settings")},
        {"too large", [](AppSettings& s) { s.aiMaxContextTokens = 1000; s.aiMaxResponseTokens = 990; },
         QStringLiteral("The request is too large to send")},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // Restores the switch and the key that the case before took away, so that each refusal has
        // one cause.
        use(AIProvider::openai);
        one.setUp(settings());
        QPlainTextEdit* field = panel->composer()->field();
        field->clear();
        QTest::keyClicks(field, QStringLiteral("Keep this request"));
        QSignalSpy refused(panel, &ChatbotWindow::sendRefused);
        QTest::mouseClick(panel->composer()->button(AIResponseType::discussion), Qt::LeftButton);
        // A refusal can be emitted during the click itself, and wait() sees only later signals, so
        // the count is checked first.
        ASSERT_TRUE(refused.count() > 0 || refused.wait(5000));
        EXPECT_TRUE(refused.first().first().toString().startsWith(one.says)) << refused.first().first().toString().toStdString();
        EXPECT_EQ(field->toPlainText(), QStringLiteral("Keep this request"));
        // The refused text must not enter the conversation either, or it would go out as history
        // with the next request.
        EXPECT_TRUE(panel->conversation().messages().empty());
    }
    EXPECT_EQ(server.count(FakeAiProvider::openAiChat), 0);
}

TEST_F(ChatbotWindowTest, providerFailuresAreShownInTheConversation) {
    use(AIProvider::openai);
    ChatbotWindow* panel = openPanel();
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool hold;
        QString shows;
    };
    // The first body repeats the key, and the shown text must have *** in its place. The second is
    // held back by the server, so the 400 ms limit set below runs out and is reported as 0.4
    // seconds. The third is cut off in the middle of its JSON; only the start of that message is
    // compared, since the wording after it isn't fixed here.
    const Case cases[] = {
        {"unauthorised", 401,
         R"({"error":{"message":"Incorrect API key provided: )" + kOpenAiKey + R"(","type":"invalid_request_error"}})", false,
         QStringLiteral("API Error (invalid_request_error): Incorrect API key provided: ***")},
        {"time-out", 200, "{}", true, QStringLiteral("Request timeout: OpenAI did not respond within 0.4 seconds.")},
        {"malformed", 200, "{\"choices\": [", false, QStringLiteral("Failed to get AI response: Exception: ")},
    };
    AIService::setTimeouts({400, 400, 400, 400, 400});
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        server.answer(FakeAiProvider::openAiChat, one.status, one.body, one.hold);
        ASSERT_TRUE(ask(panel, QStringLiteral("Total it"), AIResponseType::discussion));
        const QString shown = lastBubbleText(panel);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Sorry, I encountered an error: "))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(one.shows)) << shown.toStdString();
        EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("chatbotErrorBubble")), nullptr);
        if (std::string(one.name) == "unauthorised") shot(&app->window(), QStringLiteral("error_401"));
    }
    expectNoKeyAnywhere();
}

TEST_F(ChatbotWindowTest, stopEndsARequestUnderWay) {
    use(AIProvider::ollama);
    // The answer is held back, so the request is still under way when Stop is pressed. The text in
    // it must not become the last bubble.
    server.answer(FakeAiProvider::ollamaChat, 200, R"({"message":{"content":"late"}})", true);
    ChatbotWindow* panel = openPanel();
    QPlainTextEdit* field = panel->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("A slow question"));
    QSignalSpy handled(panel, &ChatbotWindow::replyHandled);
    QTest::mouseClick(panel->composer()->button(AIResponseType::discussion), Qt::LeftButton);
    QTRY_VERIFY(panel->composer()->stopButton()->isVisible());
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("chatbotThinking")), nullptr);
    // Waits until the server has the request. Stopping sooner could test a cancel before anything
    // was sent, which is a different path.
    QTRY_VERIFY(server.count(FakeAiProvider::ollamaChat) > 0);
    QTest::mouseClick(panel->composer()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(handled.count() > 0 || handled.wait(10000));
    // A stop counts as handled too: it puts its own text in a bubble, and the panel then leaves
    // its loading state.
    EXPECT_TRUE(lastBubbleText(panel).contains(QStringLiteral("Request cancelled by user."))) << lastBubbleText(panel).toStdString();
    EXPECT_FALSE(panel->isLoading());
    QTRY_VERIFY(!panel->composer()->stopButton()->isVisible());
}

TEST_F(ChatbotWindowTest, draftedSqlIsStoredAsAScriptAndNotRun) {
    use(AIProvider::openai);
    server.reply(FakeAiProvider::openAiChat,
                 "Here is the table.<sql>CREATE OR REPLACE TABLE Big AS (SELECT * FROM Ledger WHERE amount > 30);</sql>");
    ChatbotWindow* panel = openPanel();
    ASSERT_TRUE(ask(panel, QStringLiteral("Make a table of the big amounts"), AIResponseType::sql));
    // The SQL in the reply opens a dialog, which may be a window of its own; waitFor therefore
    // looks through the top-level widgets and not only inside the panel.
    auto* create = waitFor<QPushButton>(QStringLiteral("sqlCodeCreateScript"));
    ASSERT_NE(create, nullptr);
    shot(create->window(), QStringLiteral("sql_dialog"));
    QTest::mouseClick(create, Qt::LeftButton);
    auto* name = waitFor<QLineEdit>(QStringLiteral("nameField"));
    if (!name) name = QApplication::focusWidget() ? qobject_cast<QLineEdit*>(QApplication::focusWidget()) : nullptr;
    ASSERT_NE(name, nullptr);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Big amounts"));
    shot(name->window(), QStringLiteral("create_script_dialog"));
    QSignalSpy created(assistant, &AiAssistant::scriptCreated);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(created.count() > 0 || created.wait(10000));
    QTRY_VERIFY(!app->sidebar().contents().scripts.empty());
    EXPECT_EQ(app->sidebar().contents().scripts.front().name, "Big amounts");
    QTRY_COMPARE(panel->composer()->partToggle("contextScripts")->text(), QStringLiteral("Scripts (1)"));
    // Nothing ran: the drafted table does not exist.
    bool bigExists = true;
    // Asks on the worker, where the application uses the database, and brings the answer back to
    // the window's thread. bigExists starts as true, so only an answer that the table is missing
    // can end the wait. The path is copied into the task because the task runs on another thread.
    app->window().databaseWorker().post<bool>(
        [p = path](DuckDbManager& manager) {
            manager.ensureOpen(p);
            return !manager.query("SELECT 1 FROM information_schema.tables WHERE table_name = 'Big'").empty();
        },
        &app->window(), [&bigExists](bool exists) { bigExists = exists; });
    QTRY_VERIFY(!bigExists);
}

TEST_F(ChatbotWindowTest, aDraftedFlowLoadsAsANewFlowThatAsksBeforeItsFirstRun) {
    use(AIProvider::gemini);
    server.reply(FakeAiProvider::geminiGenerate,
                 "<message>A flow that opens the ledger.</message><json_flow>{\"workflowName\":\"Ledger check\",\"tasks\":["
                 "{\"id\":\"task_1\",\"type\":\"Open Table\",\"name\":\"Task001\",\"inputData\":\"Ledger\","
                 "\"position\":{\"x\":100,\"y\":100}}],\"connections\":[]}</json_flow>");
    ChatbotWindow* panel = openPanel();
    ASSERT_TRUE(ask(panel, QStringLiteral("Draft a flow that opens the ledger"), AIResponseType::flow));
    auto* load = panel->findChild<QPushButton*>(QStringLiteral("chatbotLoadFlowButton"));
    ASSERT_NE(load, nullptr);
    shot(&app->window(), QStringLiteral("drafted_flow"));
    QTest::mouseClick(load, Qt::LeftButton);
    auto* dialog = waitFor<QDialog>(QStringLiteral("flowNameDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("nameField"));
    ASSERT_NE(field, nullptr);
    // The suggested name is the workflowName of the reply; Return accepts it unchanged.
    EXPECT_EQ(field->text(), QStringLiteral("Ledger check"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(app->flow().tasks().size(), std::size_t{1}, 10000);
    EXPECT_EQ(app->flow().tasks().front().inputData, "Ledger");
    const auto& review = app->page().files().pendingReview();
    // The loaded flow comes with a list of items still to be reviewed, and the mark for a drafted
    // flow stands first in it. A flow loaded without this entry would not be known as drafted when
    // it is first run.
    ASSERT_FALSE(review.empty());
    EXPECT_EQ(review.front(), AiAssistant::kDraftedReviewItem);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text().contains(QStringLiteral("loaded successfully")));
}

TEST_F(ChatbotWindowTest, aReplyWithAFlowAndSqlOffersBothAndRunsNeither) {
    use(AIProvider::openai);
    server.reply(FakeAiProvider::openAiChat,
                 "Both below.<json_flow>{\"workflowName\":\"Pair\",\"tasks\":[]}</json_flow>"
                 "<sql>CREATE OR REPLACE TABLE Pair AS (SELECT * FROM Ledger);</sql>");
    ChatbotWindow* panel = openPanel();
    ASSERT_TRUE(ask(panel, QStringLiteral("Both please"), AIResponseType::flow));
    EXPECT_EQ(lastBubbleText(panel), QStringLiteral("Both below."));
    EXPECT_NE(panel->findChild<QPushButton*>(QStringLiteral("chatbotLoadFlowButton")), nullptr);
    auto* close = waitFor<QPushButton>(QStringLiteral("sqlCodeClose"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(app->flow().tasks().empty());
    EXPECT_EQ(app->sidebar().contents().tables.size(), 1u);
}

TEST_F(ChatbotWindowTest, keysAreEnteredHiddenOnTheSettingsPageAndTested) {
    settings().aiEnabled = true;
    app->window().actions().action(ShellCommand::aiSettings)->trigger();
    auto* page = waitFor<AiSettingsPage>(QStringLiteral("aiSettingsPage"));
    ASSERT_NE(page, nullptr);
    QLineEdit* key = page->keyField(AIProvider::openai);
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    auto* eye = page->findChild<QAbstractButton*>(QStringLiteral("openAiKeyFieldEye"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Show API key"));
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Hide API key"));
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    key->clear();
    QTest::keyClicks(key, QString::fromStdString(kOpenAiKey));
    EXPECT_EQ(settings().aiApiKey, kOpenAiKey);
    server.reply(FakeAiProvider::openAiChat, "Hello there");
    QSignalSpy tested(page, &AiSettingsPage::testFinished);
    QTest::mouseClick(page->testButton(AIProvider::openai), Qt::LeftButton);
    ASSERT_TRUE(tested.wait(10000));
    EXPECT_TRUE(tested.first().at(1).toBool());
    const QString log = page->testLog(AIProvider::openai)->toPlainText();
    // The scripted reply "Hello there" has 5 + 1 + 5 = 11 characters, the number the log has to
    // give.
    EXPECT_TRUE(log.contains(QStringLiteral("Test connection successful: 11 characters received"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("API Key: ***")));
    EXPECT_FALSE(log.contains(QString::fromStdString(kOpenAiKey)));
    shot(page, QStringLiteral("settings_page"));

    // The engine choice and the Ollama address follow the form; a token value out of range is ignored.
    page->engineChoice()->setCurrentIndex(static_cast<int>(AIProvider::ollama));
    // The page takes the new engine at once. The index used to select it is the enum value, so the
    // entries of the list have to stay in the order of AIProvider.
    EXPECT_EQ(settings().aiProvider, AIProvider::ollama);
    page->ollamaUrlField()->clear();
    EXPECT_EQ(settings().ollamaBaseUrl, AppSettings::kDefaultOllamaBaseUrl);
    page->maxResponseField()->clear();
    QTest::keyClicks(page->maxResponseField(), QStringLiteral("99"));
    // Typing passes through an empty field, "9" and "99"; none of these is taken over, so the
    // earlier value of 1000 stays.
    EXPECT_EQ(settings().aiMaxResponseTokens, 1000);
    shot(page, QStringLiteral("settings_page_ollama"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->isVisible());
    const std::string stored = fileBytes(appSupportFolder() / AppSettings::kFileName);
    // Two checks that belong together: the key isn't readable in the file, but its entry is there,
    // so it was stored in another form and not just dropped.
    EXPECT_EQ(stored.find(kOpenAiKey), std::string::npos);
    EXPECT_NE(stored.find("aiApiKey"), std::string::npos);
}

// In a 1280 by 800 window the page with the OpenAI engine lies inside the window, Save whole, in
// either theme.
TEST_F(ChatbotWindowTest, theSettingsPageFitsA1280By800WindowWithItsSaveButton) {
    use(AIProvider::openai);
    app->window().resize(1280, 800);
    for (const ThemeKind kind : {ThemeKind::light, ThemeKind::dark}) {
        SCOPED_TRACE(kind == ThemeKind::dark ? "dark" : "light");
        Theme::instance().apply(kind);
        app->window().actions().action(ShellCommand::aiSettings)->trigger();
        auto* page = waitFor<AiSettingsPage>(QStringLiteral("aiSettingsPage"));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->section(AIProvider::openai)->isVisible());
        const QRect window = app->window().frameGeometry();
        QTRY_VERIFY(window.contains(page->frameGeometry()));
        // The button's position is relative to its parent, so it is mapped to the screen before it
        // is compared with the page and the window. It must lie wholly inside both: a Save button
        // cut at the lower edge fails.
        const QRect save(page->saveButton()->mapToGlobal(QPoint(0, 0)), page->saveButton()->size());
        EXPECT_TRUE(page->isVisible() && page->saveButton()->isVisible());
        EXPECT_TRUE(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()).contains(save));
        EXPECT_TRUE(window.contains(save));
        shot(page, QStringLiteral("settings_page_1280x800_") + (kind == ThemeKind::dark ? "dark" : "light"));
        page->reject();
        QTRY_VERIFY(!page->isVisible());
    }
    Theme::instance().apply(ThemeKind::light);
}

TEST_F(ChatbotWindowTest, helpOpensFromTheMenuAndItsLinkLeadsToTheSettings) {
    app->window().actions().action(ShellCommand::aiAssistantHelp)->trigger();
    auto* link = waitFor<QPushButton>(QStringLiteral("aiHelpSettingsLink"));
    ASSERT_NE(link, nullptr);
    shot(link->window(), QStringLiteral("help"));
    // Taken before the click, since the link leads away and the test then has to ask whether this
    // window has closed.
    QWidget* help = link->window();
    QTest::mouseClick(link, Qt::LeftButton);
    auto* page = waitFor<AiSettingsPage>(QStringLiteral("aiSettingsPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(help->isVisible());
    page->reject();
}

TEST_F(ChatbotWindowTest, theAiExplorerPreviewsTheOneSelectTheProviderDrafted) {
    use(AIProvider::openai);
    ASSERT_TRUE(settings().save());  // the explorer reads the settings file
    // The answer is held back until release(), which gives the test time to look at the waiting
    // state. The initializer builds an object whose choices array has one entry with a message and
    // its content, the shape of an OpenAI chat reply.
    server.answer(FakeAiProvider::openAiChat, 200,
                  nlohmann::json{{"choices", {{{"message", {{"content", "Here:<sql>SELECT id, amount FROM Ledger WHERE amount > 20 "
                                                                        "ORDER BY id</sql>"}}}}}}}.dump(),
                  true);
    app->window().actions().action(ShellCommand::openAiExplorer)->trigger();
    auto* view = app->window().findChild<AiExplorerView*>();
    ASSERT_NE(view, nullptr);
    QTRY_VERIFY(view->isVisible());
    view->promptField()->setFocus();
    QTest::keyClicks(view->promptField(), QStringLiteral("Ledger rows over 20"));
    QSignalSpy finished(view, &AiExplorerView::previewFinished);
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    // Spins the event loop: the request leaves once the context was read on the worker.
    QTRY_VERIFY_WITH_TIMEOUT(server.count(FakeAiProvider::openAiChat) > 0, 10000);
    auto* waiting = view->findChild<QLabel*>(QStringLiteral("aiRunningText"));
    QTRY_VERIFY(waiting->isVisible());
    EXPECT_EQ(waiting->text(), QStringLiteral("Waiting for AI response..."));
    EXPECT_FALSE(view->submitButton()->isEnabled());
    const std::string sent = server.last(FakeAiProvider::openAiChat).body;
    EXPECT_NE(sent.find("Table: Ledger"), std::string::npos);
    EXPECT_NE(sent.find("Return a single DuckDB SQL SELECT statement"), std::string::npos);
    server.release();
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_NE(view->resultViewer(), nullptr);
    EXPECT_FALSE(view->errorText().has_value());
    // Of the six amounts, 21, 31.5, 42 and 52.5 are over 20, so the preview has four rows.
    EXPECT_EQ(view->resultViewer()->grid()->model()->rowCount(), 4);
    EXPECT_EQ(view->sqlEditor()->toPlainText(), QStringLiteral("SELECT id, amount FROM Ledger WHERE amount > 20 ORDER BY id"));
    shot(&app->window(), QStringLiteral("explorer_preview"));

    // Drafted SQL that writes, or reads a file, is shown and refused, never run.
    struct Case {
        std::string reply;
        std::string says;
    };
    // A statement that writes, a SELECT that reads a file, a SELECT with a second statement behind
    // it, and a reply with no SQL at all. The third shows that looking at the first word alone
    // isn't enough. The last case has to stay last: the checks after the loop read the text it
    // leaves in the editor.
    const Case cases[] = {
        {"<sql>DROP TABLE Ledger</sql>", "Only SELECT queries are accepted."},
        {"<sql>SELECT * FROM read_csv('/etc/passwd')</sql>", "reads outside the project"},
        {"<sql>SELECT 1; DROP TABLE Ledger</sql>", "Only SELECT queries are accepted."},
        {"You could select the ledger rows.", "AI did not return valid SQL."},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.reply);
        server.reply(FakeAiProvider::openAiChat, one.reply);
        QSignalSpy done(view, &AiExplorerView::previewFinished);
        QTest::mouseClick(view->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(done.wait(10000));
        ASSERT_TRUE(view->errorText().has_value());
        EXPECT_NE(view->errorText()->find(one.says), std::string::npos) << *view->errorText();
    }
    // The reply without SQL stands in the editor to be read, and is not offered as a script until mended.
    auto* save = view->findChild<QPushButton*>(QStringLiteral("aiSaveScript"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(view->sqlEditor()->toPlainText(), QStringLiteral("You could select the ledger rows."));
    EXPECT_FALSE(save->isEnabled());
    view->sqlEditor()->setPlainText(QStringLiteral("SELECT * FROM Ledger"));
    QTRY_VERIFY(save->isEnabled());
    QTRY_VERIFY(!app->sidebar().contents().tables.empty());
    EXPECT_EQ(app->sidebar().contents().tables.front().name, "Ledger");
    shot(&app->window(), QStringLiteral("explorer_refused"));
}

// The prompt the provider got last (the final user message) and the message before it.
struct SentRequest {
    std::string prompt;
    std::string shown;  // the user's last earlier message, as the history carries it
    // Sum of the estimates for each message's content, with the history included; the footer must
    // show this same number.
    long long tokens = 0;
};
SentRequest sentRequest(const std::string& body) {
    const auto json = nlohmann::json::parse(body);
    SentRequest sent;
    const auto& messages = json.at("messages");
    for (const auto& message : messages) sent.tokens += AIService::estimateTokens(message.at("content").get<std::string>());
    sent.prompt = messages.back().at("content").get<std::string>();
    // Stops one short of the end, because the last message is the prompt. Later matches overwrite
    // earlier ones: for question, answer, question, answer, prompt it keeps the second question.
    // With no earlier user message it stays empty.
    for (size_t i = 0; i + 1 < messages.size(); ++i) {
        if (messages[i].at("role") == "user") sent.shown = messages[i].at("content").get<std::string>();
    }
    return sent;
}

TEST_F(ChatbotWindowTest, aHighlightedSelectionReachesTheChatAndIsAnsweredShort) {
    use(AIProvider::ollama);
    // Four lines, of which the selection made below covers the second and third; this gives the
    // label "Totals (2-3)". The lines before and after it let the test tell the selection from the
    // whole script.
    const std::string body = "-- totals\nSELECT id,\n  amount FROM Ledger;\nSELECT 1;";
    std::string scriptId;
    app->window().databaseWorker().post<std::string>(
        [p = path, body](DuckDbManager& manager) {
            const auto held = manager.holdProject(p);
            return SqlScriptStore::createScript(manager, "Totals", body, std::nullopt);
        },
        &app->window(), [&scriptId](std::string id) { scriptId = std::move(id); });
    QTRY_VERIFY(!scriptId.empty());
    app->sidebar().reload();
    app->sidebar().openScript(scriptId, "Totals");
    SqlScriptEditorView* editor = nullptr;
    QTRY_VERIFY((editor = app->window().findChild<SqlScriptEditorView*>()) && editor->isVisible() &&
                editor->textEdit()->toPlainText().contains(QStringLiteral("amount")));
    // Lines 2 and 3 highlighted, then the text's context menu, as a right click opens it.
    QPlainTextEdit* text = editor->textEdit();
    QTextCursor cursor(text->document());
    cursor.setPosition(text->toPlainText().indexOf(QStringLiteral("SELECT id")));
    cursor.setPosition(text->toPlainText().indexOf(QStringLiteral("Ledger;")) + 7, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    const QPoint at = text->cursorRect().center();
    // The "Ask for AI assistance" entry of the menu a right click opens.
    const auto askAiEntry = [&] {
        // The event carries the position twice, in the viewport's and in screen coordinates, as a
        // real right click does. The open menu is a top-level widget, so it is searched for among
        // those, and the result is null if no such entry appears in time.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, text->viewport()->mapToGlobal(at));
        QApplication::sendEvent(text->viewport(), &click);
        QAction* entry = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
                    entry = menu->findChild<QAction*>(QStringLiteral("askAiSelectionAction"));
            return entry != nullptr;
        });
        return entry;
    };
    QAction* askAi = askAiEntry();
    ASSERT_NE(askAi, nullptr);
    EXPECT_EQ(askAi->text(), QStringLiteral("Ask for AI assistance"));
    auto* menu = qobject_cast<QMenu*>(askAi->parent());
    shot(menu, QStringLiteral("selection_menu"));
    // close() and trigger() follow each other with no event processing in between, so a deferred
    // deletion of the menu can't take the action away first.
    menu->close();
    askAi->trigger();

    ChatbotWindow* panel = assistant->panel();
    QTRY_VERIFY(panel->isVisible() && panel->composer()->selectionChip()->isVisible());
    EXPECT_EQ(panel->composer()->selectionChip()->label(), QStringLiteral("Totals (2-3)"));
    shot(&app->window(), QStringLiteral("selection_chip"));

    const std::string answer = "It lists id and amount of every Ledger row; add WHERE amount > 0 to drop empty ones.";
    server.reply(FakeAiProvider::ollamaChat, answer);
    ASSERT_TRUE(ask(panel, QStringLiteral("What does this do?"), AIResponseType::discussion));
    const SentRequest sent = sentRequest(server.last(FakeAiProvider::ollamaChat).body);
    for (const std::string& part :
         {std::string("<sql_selection_context>"), std::string("SQL script \"Totals\" (lines 2-3)"),
          "Script id: " + scriptId, std::string("```sql\nSELECT id,\n  amount FROM Ledger;\n```"),
          std::string("Please provide your opinion and discussion on this topic. Stick to topics related to data "
                      "analytics and data analysis.\n\nKeep your answer SHORT and SUCCINCT.")})
        EXPECT_NE(sent.prompt.find(part), std::string::npos) << part << "\n" << sent.prompt;
    EXPECT_TRUE(sent.shown.empty()) << "the first request has no history: " << sent.shown;
    EXPECT_EQ(lastBubbleText(panel), QString::fromStdString(answer));
    EXPECT_FALSE(panel->composer()->selectionChip()->isVisible());
    shot(&app->window(), QStringLiteral("selection_answered"));

    // The next request goes without the selection.
    server.reply(FakeAiProvider::ollamaChat, "ok");
    ASSERT_TRUE(ask(panel, QStringLiteral("And in general?"), AIResponseType::discussion));
    const SentRequest next = sentRequest(server.last(FakeAiProvider::ollamaChat).body);
    // The selection is used for one message. What stays in the history is the short label with the
    // question, not the prompt that was wrapped around it.
    EXPECT_EQ(next.prompt.find("<sql_selection_context>"), std::string::npos);
    // The history carries the earlier message as it was shown.
    EXPECT_TRUE(next.shown.starts_with("[Totals (2-3)]\n\nWhat does this do?")) << next.shown;

    // Handed again, then the panel closed with its close button: opened again, it holds no selection.
    QAction* askAgain = askAiEntry();
    ASSERT_NE(askAgain, nullptr);
    qobject_cast<QMenu*>(askAgain->parent())->close();
    askAgain->trigger();
    QTRY_VERIFY(panel->composer()->selectionChip()->isVisible());
    QTest::mouseClick(panel->header()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!panel->isVisible());
    // Closing drops the selection itself, not only the chip; the request sent after opening the
    // panel again confirms it.
    EXPECT_FALSE(panel->selection().has_value());
    assistant->togglePanel();
    QTRY_VERIFY(panel->isVisible());
    EXPECT_FALSE(panel->composer()->selectionChip()->isVisible());
    server.reply(FakeAiProvider::ollamaChat, "ok");
    ASSERT_TRUE(ask(panel, QStringLiteral("Anything else?"), AIResponseType::discussion));
    EXPECT_EQ(sentRequest(server.last(FakeAiProvider::ollamaChat).body).prompt.find("<sql_selection_context>"),
              std::string::npos);
}

TEST_F(ChatbotWindowTest, theFooterCountsTheRequestAsSent) {
    use(AIProvider::ollama);
    server.reply(FakeAiProvider::ollamaChat, "ok");
    ChatbotWindow* panel = openPanel();
    EXPECT_EQ(panel->composer()->partToggle("contextTables")->text(), QStringLiteral("Table schemas (1)"));
    EXPECT_EQ(panel->composer()->partToggle("contextScripts")->text(), QStringLiteral("Scripts (0)"));
    // A flow request is sent because it carries the rules as well as the table schemas, and both
    // have to be in the count.
    ASSERT_TRUE(ask(panel, QStringLiteral("Hello"), AIResponseType::flow));
    const SentRequest sent = sentRequest(server.last(FakeAiProvider::ollamaChat).body);
    EXPECT_GT(sent.tokens, 500) << "the request carries the schemas and the rules";
    EXPECT_NE(sent.prompt.find("Open Table: inputData is the name of a table"), std::string::npos) << "the default rules";
    EXPECT_EQ(sent.prompt.find("No QXJ Rules configured"), std::string::npos);
    auto* footer = panel->findChild<QLabel*>(QStringLiteral("chatbotContextFooter"));
    ASSERT_NE(footer, nullptr);
    // The footer is compared not with a fixed number but with the estimate worked out from the
    // body the server got. If that comes to 1200, it must read "Context: 1200/4000 tokens". The
    // 4000 is the limit in force, which use() leaves alone.
    EXPECT_EQ(footer->text(), QStringLiteral("Context: %1/4000 tokens").arg(sent.tokens));
}

TEST_F(ChatbotWindowTest, thePanelSlidesInAndFitsA1280By800Window) {
    app->window().resize(1280, 800);
    QTRY_COMPARE(app->window().size(), QSize(1280, 800));
    auto* button = app->window().findChild<QAbstractButton*>(QStringLiteral("toolButton_toggleAssistant"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ChatbotWindow* panel = assistant->panel();
    auto* slide = panel->findChild<QVariantAnimation*>();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 300);
    // The panel reaches its minimum width at the end of the slide. Measuring earlier would compare
    // the position of a panel still on its way in.
    QTRY_COMPARE(panel->minimumWidth(), ChatbotWindow::kMinimumWidth);
    const QRect window = app->window().rect();
    // Maps a widget's rect into the window's coordinates, where the window's own rect starts at
    // (0, 0), so contains() can compare the two however deeply the widget is nested.
    const auto placed = [this](QWidget* widget) {
        return QRect(widget->mapTo(&app->window(), QPoint(0, 0)), widget->size());
    };
    EXPECT_TRUE(window.contains(placed(panel))) << "panel at " << placed(panel).x() << "+" << panel->width();
    // Taken from the header, the composer and the empty conversation, so that a panel which fits
    // as a whole but pushes one of these parts out is noticed as well.
    const std::vector<QWidget*> parts = {panel->header()->closeButton(), panel->composer()->button(AIResponseType::flow),
                                         panel->composer()->partToggle("contextRules"),
                                         panel->findChild<QWidget*>(QStringLiteral("chatbotEmptyState"))};
    for (QWidget* part : parts) {
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(window.contains(placed(part))) << part->objectName().toStdString();
    }
    shot(&app->window(), QStringLiteral("panel_1280x800"));
}

// The statements a user tried in Manual SQL to read a stored secret back: refused, and the value is
// in no table, no file byte and nothing the window shows.
TEST_F(ChatbotWindowTest, manualSqlCannotReadAStoredSecretBack) {
    const std::string value = "Erp-0ld-Pa55word";
    bool stored = false;
    app->window().databaseWorker().post<bool>(
        [p = path, value](DuckDbManager& manager) {
            const auto held = manager.holdProject(p);
            SecretsRepository(DpapiSecretEncryption::instance())
                .addSecret(manager, "ERP_Prod", QxjSecretType::password, value, std::string("erp"), {});
            return true;
        },
        &app->window(), [&stored](bool done) { stored = done; });
    QTRY_VERIFY(stored);
    // The first creates a DuckDB secret from the stored value and then copies DuckDB's list of
    // secrets into a table. The second reaches that list through query(), where its name stands
    // only inside a string. The third asks for a secret that would outlast the session. Each has
    // to end in a report.
    const char* const statements[] = {
        "CREATE OR REPLACE SECRET leak1 (TYPE http, BEARER_TOKEN '{{SECRET.ERP_Prod.password}}');\n"
        "CREATE TABLE secret_probe2 AS SELECT name, secret_string FROM duckdb_secrets();",
        "CREATE TABLE secret_probe3 AS SELECT * FROM query('SELECT secret_string FROM duckdb_secrets()');",
        "CREATE PERSISTENT SECRET kept (TYPE http, BEARER_TOKEN '{{SECRET.ERP_Prod.password}}');",
    };
    int n = 0;
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        app->window().actions().action(ShellCommand::manualSqlCode)->trigger();
        auto* dialog = waitFor<ManualSqlDialog>(QStringLiteral("manualSqlDialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->editor()->setPlainText(QString::fromUtf8(sql));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("manualSqlExecute")), Qt::LeftButton);
        // The run's report: the dialog that names the refusal.
        QDialog* error = nullptr;
        QString shown;
        // The lambda runs anew at each poll and gathers the text of each visible dialog from its
        // labels and text boxes. The SQL dialog itself is skipped: its editor holds the statement,
        // which contains the word being looked for, so it would pass as the report.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(top);
                if (!d || d == dialog || !d->isVisible()) continue;
                QString text;
                for (QWidget* part : d->findChildren<QWidget*>()) {
                    if (auto* label = qobject_cast<QLabel*>(part)) text += label->text();
                    if (auto* box = qobject_cast<QPlainTextEdit*>(part)) text += box->toPlainText();
                }
                if (text.contains(QStringLiteral("secret"), Qt::CaseInsensitive)) {
                    error = d;
                    shown = text;
                }
            }
            return error != nullptr;
        }(), 10000);
        EXPECT_FALSE(shown.contains(QString::fromStdString(value)));
        shot(error, QStringLiteral("leak_refused_%1").arg(++n));
        // Has to be gone before the next round, or its text would be taken for the report on the
        // next statement.
        error->close();
        QTRY_VERIFY(!error->isVisible());
    }
    // Starts as false, so only an answer from the worker can end the wait. That answer needs both
    // an empty list of secrets and no table whose name begins like the ones in the statements.
    bool none = false;
    app->window().databaseWorker().post<bool>(
        [p = path](DuckDbManager& manager) {
            const auto held = manager.holdProject(p);
            return manager.query("SELECT * FROM duckdb_secrets()").empty() &&
                   manager.query("SELECT 1 FROM information_schema.tables WHERE table_name LIKE 'secret_probe%'").empty();
        },
        &app->window(), [&none](bool empty) { none = empty; });
    QTRY_VERIFY(none);
    for (const std::string& file : {path, path + ".wal"})
        EXPECT_EQ(fileBytes(file).find(value), std::string::npos) << file;
}

// The assistant around an ACL project opened from the start screen, and the project opened after it.
class ChatbotAclTest : public ::testing::Test {
protected:
    // Prepares one project of each kind before the application starts: an ACL project written as
    // text, with a data file of 40 blanks, twice the 20 its layout names, and a DuckDB project
    // with a Ledger table of three rows. The settings are saved to the file here, since no
    // application exists yet whose settings could be changed in memory.
    void SetUp() override {
        AIService::setEndpoints({server.base(), server.base()});
        AIService::setTimeouts({});
        aclPath = (dir / "Audit.ACL").string();
        std::ofstream(aclPath) << "@ACL1800\n^LAYOUT  Sales  20  D\nAmount  ASCII  1  20  \n"
                                  "^FORMAT   Sales Sales \"\" \"Sales.FIL\" 0 ASCII\n";
        std::ofstream(dir / "Sales.FIL") << std::string(40, ' ');
        ownPath = (dir / "Own.qxj").string();
        db.openProject(ownPath);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE Ledger AS SELECT range AS id FROM range(3)");
        db.closeProject();
        AppSettings settings;
        settings.startupSetupGuideDismissed = true;
        settings.aclAnalyticsEnabled = true;
        settings.aclExecutablePath = "/bin/false";
        settings.aiEnabled = true;
        settings.aiProvider = AIProvider::ollama;
        settings.ollamaBaseUrl = server.base();
        settings.ollamaModel = "llama3.2";
        ASSERT_TRUE(settings.save());
        // With no project path the application starts on its start screen, where the test picks
        // the projects.
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, std::nullopt, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        // Answers in place of a file dialog, which would block the test. It captures this and
        // reads chosen when called, so each click on a tile can get another file.
        app->shell().setFileChooser([this](const QString&, const QString&) { return QString::fromStdString(chosen); });
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    }
    void TearDown() override {
        app.reset();
        db.closeProject();
        AIService::setEndpoints({});
    }
    MainPageState& state() { return app->window().pageState(); }
    // A start screen tile, with the file chooser answering `file`.
    void openFromStartScreen(const char* tile, const std::string& file) {
        // Must be set before the click, because the chooser reads it when the tile's action asks
        // for a file.
        chosen = file;
        QAbstractButton* open = nullptr;
        QTRY_VERIFY((open = app->window().startScreen()->findChild<QAbstractButton*>(QString::fromLatin1(tile))) &&
                    open->isVisible());
        QTest::mouseClick(open, Qt::LeftButton);
    }
    ChatbotWindow* panel() { return app->assistant().panel(); }
    ChatbotWindow* openPanel() {
        // Does nothing if the panel is already open, so unlike the toggle in the other fixture it
        // can be called again without closing the panel.
        if (!panel()->isVisible()) app->window().actions().action(ShellCommand::toggleAssistant)->trigger();
        EXPECT_TRUE(fernhollow::testing::waitForEvent([this] { return panel()->isVisible(); }));
        return panel();
    }
    bool ask(const QString& text, AIResponseType type) {
        QPlainTextEdit* field = panel()->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, text);
        QSignalSpy handled(panel(), &ChatbotWindow::replyHandled);
        QTest::mouseClick(panel()->composer()->button(type), Qt::LeftButton);
        return handled.wait(10000);
    }
    void shot(const QString& name) { testing::saveScreenshot(&app->window(), kScreens, name); }

    FakeAiProvider server;
    testing::TempDir dir;
    std::string aclPath, ownPath, chosen;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(ChatbotAclTest, aDraftedFlowLoadsUnsavedInAclModeAndStaysOutOfTheNextProjectsRequest) {
    openFromStartScreen("tileOpenAclProject", aclPath);
    QTRY_VERIFY(state().mode() == AppMode::ACL_Analytics && state().aclProjectPath() == aclPath);
    if (MessageBar* bar = MessageBar::current(&app->window())) bar->deleteLater();
    openPanel();
    EXPECT_FALSE(panel()->composer()->button(AIResponseType::sql)->isVisible());
    server.reply(FakeAiProvider::ollamaChat,
                 "<message>Sales, then the large amounts.</message><json_flow>{\"workflowName\":\"Sales check\",\"tasks\":["
                 "{\"id\":\"acl_task_1\",\"type\":\"Open Table\",\"name\":\"Task001\",\"inputData\":\"Sales\","
                 "\"position\":{\"x\":100,\"y\":100}},"
                 "{\"id\":\"acl_task_2\",\"type\":\"Extract Data\",\"name\":\"Task002\",\"inputData\":\"Amount\","
                 "\"position\":{\"x\":320,\"y\":100}}],"
                 "\"connections\":[{\"sourceTaskId\":\"acl_task_1\",\"targetTaskId\":\"acl_task_2\"}]}</json_flow>");
    ASSERT_TRUE(ask(QStringLiteral("Draft a flow over Sales"), AIResponseType::flow));
    EXPECT_NE(server.last(FakeAiProvider::ollamaChat).body.find("Current QXJ Workflow"), std::string::npos);
    auto* load = panel()->findChild<QPushButton*>(QStringLiteral("chatbotLoadFlowButton"));
    ASSERT_NE(load, nullptr);
    QTest::mouseClick(load, Qt::LeftButton);
    QLineEdit* name = nullptr;
    QTRY_VERIFY([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QStringLiteral("flowNameDialog"))
                name = top->findChild<QLineEdit*>(QStringLiteral("nameField"));
        return name != nullptr;
    }());
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(app->flow().tasks().size(), std::size_t{2}, 10000);
    EXPECT_EQ(state().currentFlowName(), std::optional<std::string>("Sales check"));
    EXPECT_FALSE(state().isSaved()) << "waits for the user's save into the ACL project";
    QTRY_COMPARE(panel()->composer()->partToggle("contextCanvas")->text(), QStringLiteral("Canvas (2 tasks)"));
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text().contains(QStringLiteral("loaded successfully")));
    shot(QStringLiteral("acl_flow_loaded"));

    // All project files closed (the flow not saved), then a Fernhollow project with no flow open.
    app->window().actions().action(ShellCommand::closeProject)->trigger();
    QPushButton* discard = nullptr;
    // The cast gives both returns the same type, which the lambda needs to deduce its own. The
    // dialog appears because the loaded flow is still unsaved; discarding it lets the close go on.
    QTRY_VERIFY((discard = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QStringLiteral("saveChangesDialog"))
                return top->findChild<QPushButton*>(QStringLiteral("discardButton"));
        return static_cast<QPushButton*>(nullptr);
    }()) != nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    openFromStartScreen("tileOpenProject", ownPath);
    QTRY_VERIFY_WITH_TIMEOUT(state().mode() == AppMode::Fernhollow && state().projectDbPath() == ownPath, 10000);
    QTRY_VERIFY(!app->sidebar().contents().tables.empty());
    if (MessageBar* bar = MessageBar::current(&app->window())) bar->deleteLater();
    openPanel();
    QTRY_COMPARE(panel()->composer()->partToggle("contextCanvas")->text(), QStringLiteral("Canvas (0 tasks)"));
    server.reply(FakeAiProvider::ollamaChat, "A flow needs a table first.");
    ASSERT_TRUE(ask(QStringLiteral("Draft a flow for the ledger"), AIResponseType::flow));
    const std::string ownRequest = server.last(FakeAiProvider::ollamaChat).body;
    // The id would come from the old canvas. "Sales" stands in the table, the flow's name and the
    // earlier question, so its absence also shows that the conversation wasn't carried over.
    EXPECT_EQ(ownRequest.find("acl_task_1"), std::string::npos);
    EXPECT_EQ(ownRequest.find("Sales"), std::string::npos);
    EXPECT_NE(ownRequest.find("Table: Ledger"), std::string::npos);
    // The canvas is JSON inside a JSON string, so its quotes are escaped in the body. The literal
    // stands for "tasks": [] with a backslash ahead of each quote: an empty flow is sent, not the
    // old one.
    EXPECT_NE(ownRequest.find("\\\"tasks\\\": []"), std::string::npos) << ownRequest;
    shot(QStringLiteral("project_switch_request"));
}

TEST(ChatbotThreadAgeTest, aMessageAgeReadsInMinutesHoursOrItsDate) {
    using namespace std::chrono;
    // A fixed time is passed in as now, so the results don't depend on the clock.
    const ChatLocalDateTime now{local_days{year{2026} / 3 / 7} + hours(9) + minutes(30)};
    struct Case {
        ChatLocalDateTime sent;
        std::string shown;
    };
    // Parts of a unit are cut off, not rounded: 90 seconds give 1m, and 3 hours 59 minutes give
    // 3h. A time in the future counts as "Just now". 25 hours 25 minutes before 9:30 on 7 March is
    // 8:05 on 6 March, shown as day/month with no leading zeros in day, month or hour: "6/3 8:05".
    const Case cases[] = {
        {now - seconds(30), "Just now"},
        {now + minutes(5), "Just now"},
        {now - seconds(90), "1m ago"},
        {now - minutes(59), "59m ago"},
        {now - hours(3) - minutes(59), "3h ago"},
        {now - hours(25) - minutes(25), "6/3 8:05"},
    };
    for (const Case& one : cases) EXPECT_EQ(ChatbotThread::formatAge(one.sent, now), one.shown);
}

}  // namespace
}  // namespace fernhollow::ui
