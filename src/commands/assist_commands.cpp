/*
 * Registers the commands that run language-model tasks and the realtime assistant. The handlers
 * gather their arguments into one task or settings value, pass it to the assist functions, and run
 * them inside catch_task_panic with a text of their own. They refer to the providers and sessions
 * passed in, which must therefore outlive the table.
 */
#include "commands/assist_commands.h"

#include "assist/llm_task.h"
#include "assist/realtime_assist.h"

namespace dorsk::commands {
namespace {

using Text = const std::string&;

/// Both language-model commands take the same arguments.
template <class Run>
auto llm_handler(const char* panic_text, Run run) {
  // `panic_text` and `run` are copied, because the handler outlives this call; the text itself is
  // not, so it must be a literal or live as long. The lambda can't become mutable: the command
  // table reads parameters only from a const call operator.
  return [=](Text provider, Text model, Text prompt, std::string transcript,
             const cloud::RawParams& params, const std::stop_token& stop) {
    const assist::LlmTask task{provider, model, prompt, std::move(transcript), params};
    return catch_task_panic(panic_text, [&] { return run(task, stop); });
  };
}

}  // namespace

void add_llm_commands(CommandTable& table, const providers::CloudProviders& providers,
                      const EventBus& events) {
  table.task(
      "run_llm_task", {"provider", "model", "systemPrompt", "transcript", "params"},
      llm_handler("LLM task failed", std::bind_front(assist::run_llm_task, std::cref(providers))));
  // std::cref keeps the providers a reference inside the bound call, whereas `events` is copied
  // into it.
  table.task("run_assist_stream", {"provider", "model", "systemPrompt", "transcript", "params"},
             llm_handler("assist stream task failed",
                         std::bind_front(assist::run_assist_stream, std::cref(providers), events)));
}

void add_realtime_assist_commands(CommandTable& table, const session::LiveSessions& sessions,
                                  const providers::CloudProviders& providers,
                                  const EventBus& events) {
  table.task("start_assist_realtime", Lane::RealtimeAssist,
             {"provider", "model", "instructions", "params"},
             [&](Text provider, Text model, Text instructions, const cloud::RawParams& params,
                 const std::stop_token& stop) {
               return catch_task_panic("assist start task failed", [&] {
                 return assist::start_assist_realtime(
                     sessions, providers, events, {provider, model, instructions, params}, stop);
               });
             });
  // Start and stop share a lane, so a stop sent while a start is still running waits for it to
  // finish and then ends what it began.
  table.task("stop_assist_realtime", Lane::RealtimeAssist, {}, [&] {
    return catch_task_panic("assist stop task failed", [&] {
      assist::stop_assist_realtime(sessions);
      return Result<>();
    });
  });
  // This runs on the dispatch thread and in no lane, so it doesn't wait for a start or stop in
  // progress, but holds up the commands behind it while it runs.
  table.quick("assist_hint_now", {}, [&] { return assist::assist_hint_now(sessions); });
}

}  // namespace dorsk::commands
