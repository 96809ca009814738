/*
 * Runs chat requests and connection tests in the background and hands each result to a callback.
 * Requests share a cancel flag, which cancel() and the destructor raise. running_ goes up before
 * the work starts and down before the callback runs.
 */
#include "ui/chatbot/ai_request_runner.h"

#include "core/chatbot/ai_service.h"
#include "ui/worker/background_task.h"

namespace fernhollow::ui {

AiRequestRunner::~AiRequestRunner() {
    if (cancel_) cancel_->store(true);
}

// A raised flag is replaced, not lowered, because lowering it would revive cancelled requests that
// still hold it. Until then, new requests join the current flag and are cancelled together.
AiCancelFlag AiRequestRunner::flag() {
    if (!cancel_ || cancel_->load()) cancel_ = std::make_shared<std::atomic<bool>>(false);
    return cancel_;
}

void AiRequestRunner::send(std::vector<ChatMessage> history, std::string message, ChatSettings settings,
                           std::optional<std::string> projectContext, std::function<void(AiReplyOutcome)> done) {
    ++running_;
    AiCancelFlag cancel = flag();
    runInBackground<AiReplyOutcome>(
        this,
        [history = std::move(history), message = std::move(message), settings = std::move(settings),
         projectContext = std::move(projectContext), cancel]() {
            AiReplyOutcome outcome;
            // A thrown error becomes part of the outcome, so done hears of failures too.
            try {
                outcome.reply = AIService::sendMessage(history, message, settings, projectContext, cancel);
            } catch (const std::exception& error) {
                outcome.error = error.what();
            }
            return outcome;
        },
        [this, done = std::move(done)](AiReplyOutcome outcome) {
            // Counted down first, so a callback that sends again starts from the right count.
            --running_;
            done(std::move(outcome));
        });
}

void AiRequestRunner::test(ChatSettings settings, std::function<void(bool, std::vector<std::string>)> done) {
    ++running_;
    AiCancelFlag cancel = flag();
    using Result = std::pair<bool, std::vector<std::string>>;
    runInBackground<Result>(
        this,
        [settings = std::move(settings), cancel]() {
            AIService::clearDebugLogs();
            const bool passed = AIService::testConnection(settings, cancel);
            return Result{passed, AIService::debugLogs()};
        },
        [this, done = std::move(done)](Result result) {
            --running_;
            done(result.first, std::move(result.second));
        });
}

void AiRequestRunner::cancel() {
    if (cancel_) cancel_->store(true);
}

}  // namespace fernhollow::ui
