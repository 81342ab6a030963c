#pragma once

#include <array>
#include <stop_token>
#include <tuple>

#include "commands/request.h"
#include "dorsk/base/json_reader.h"

namespace dorsk::commands {

/// Commands that change one piece of state share a lane, so that they take effect in the order
/// they were sent: a command of a lane starts once the lane's earlier commands have finished. Other
/// lanes, and the commands of no lane, run as their way says.
enum class Lane {
  None,
  DownloadSettings,
  /// The sign-in, the session, the region and the browser sign-in's attempt.
  Account,
  /// The address and the password of the signed-in account, and its deletion.
  AccountChanges,
  CallSettings,
  CloudKeys,
  ChatPrompts,
  KnowledgeBase,
  Psychology,
  LiveSession,
  RealtimeAssist,
  EmbeddingModel,
  Update,
};

struct Command {
  enum class Way {
    Quick,   ///< On the dispatch thread, one at a time, in order.
    Task,    ///< On a thread of its own.
    Staged,  ///< Begins as a quick command, and the rest runs as a task.
  };
  /// What a staged command leaves for its own thread.
  using Rest = std::function<Answer(const std::stop_token&)>;

  Way way;
  /// A quick command of a lane waits, on a thread of the lane, while earlier ones of its lane run;
  /// a task waits likewise; a staged command begins in its place among the quick commands and
  /// only its rest waits.
  Lane lane = Lane::None;
  /// The whole of a quick command or a task.
  std::function<Answer(CommandRequest&, const std::stop_token&)> run;
  /// The beginning of a staged command, which gives its rest.
  std::function<Result<Rest, Json>(CommandRequest&, const std::stop_token&)> begin;
};

namespace detail {

/// Parameters that the dispatcher fills in itself.
template <class T>
concept Supplied = std::same_as<T, std::stop_token> || std::same_as<T, CommandRequest>;

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class Handler>
struct Signature : Signature<decltype(&Handler::operator())> {};

template <class Closure, class R, class... Parameters>
struct Signature<R (Closure::*)(Parameters...) const> {
  using Values = std::tuple<std::remove_cvref_t<Parameters>...>;
  using Keys = std::array<std::string_view, (!Supplied<std::remove_cvref_t<Parameters>> + ... + 0)>;
};

/// Fills a handler's parameters one after the other and keeps the first error.
class ArgumentReader {
 public:
  ArgumentReader(CommandRequest& request, std::span<const std::string_view> keys,
                 const std::stop_token& stop)
      : request_(request), keys_(keys), stop_(stop) {}

  template <class T>
  void read(T& out) {
    if (const Json* value = next_argument(!kIsOptional<T>)) check(read_json(*value, out));
  }
  void read(std::stop_token& out) { out = stop_; }
  void read(CommandRequest& out) { out = std::move(request_); }

  Result<> finish() { return std::move(outcome_); }

 private:
  const Json* next_argument(bool required);
  void check(const Result<>& outcome);

  CommandRequest& request_;
  std::span<const std::string_view> keys_;
  const std::stop_token& stop_;
  std::size_t arguments_read_ = 0;
  Result<> outcome_;
};

}  // namespace detail

template <class T>
Answer to_answer(const T& value) {
  return Json(value);
}

template <class T, class E>
Answer to_answer(Result<T, E> result) {
  if (!result) return fail(Json(std::move(result.error())));
  if constexpr (std::is_void_v<T>) {
    return Json();
  } else {
    return Json(std::move(*result));
  }
}

/// What a handler returns, as an answer; a handler may return nothing.
template <class Call>
Answer answer_of(Call&& call) {
  if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
    call();
    return Json();
  } else {
    return to_answer(call());
  }
}

/// Every command, by name. A handler is a lambda whose parameters are read from the arguments
/// under the given keys; a `std::optional` may be absent. After them it may take a
/// `std::stop_token`, stopped when the program exits, and last the `CommandRequest` itself.
/// It returns nothing, a value that converts to `Json`, or a `Result` of such.
///
///   table.quick("select_model", {"id"}, [&](const std::string& id) { return select(id); });
///
/// A command that changes state that another command changes too names their lane:
///
///   table.task("select_region", Lane::Account, {"region"}, [&](Region r) { return select(r); });
class CommandTable {
 public:
  template <class Handler>
  using Keys = typename detail::Signature<Handler>::Keys;

  template <class Handler>
  void quick(std::string name, const Keys<Handler>& keys, Handler handler) {
    quick(std::move(name), Lane::None, keys, std::move(handler));
  }
  template <class Handler>
  void quick(std::string name, Lane lane, const Keys<Handler>& keys, Handler handler) {
    add(std::move(name), keys, {Command::Way::Quick, lane, adapt(keys, std::move(handler))});
  }

  template <class Handler>
  void task(std::string name, const Keys<Handler>& keys, Handler handler) {
    task(std::move(name), Lane::None, keys, std::move(handler));
  }
  template <class Handler>
  void task(std::string name, Lane lane, const Keys<Handler>& keys, Handler handler) {
    add(std::move(name), keys, {Command::Way::Task, lane, adapt(keys, std::move(handler))});
  }

  /// For a command whose beginning must keep its place among the quick commands, while the rest
  /// may wait, for a server say. `handler` runs as a quick one does and returns the rest: a
  /// callable that takes a `std::stop_token` and returns what a handler may, which runs in `lane`.
  ///
  ///   table.staged("set_key", Lane::CloudKeys, {"name", "key"}, [&](Text name, Text key) {
  ///     keys.change(name, key);  // Seen at once by the quick commands that follow.
  ///     return [&](const std::stop_token& stop) { return keys.store(stop); };
  ///   });
  template <class Handler>
  void staged(std::string name, Lane lane, const Keys<Handler>& keys, Handler handler) {
    add(std::move(name), keys,
        {Command::Way::Staged, lane, {}, adapt_staged(keys, std::move(handler))});
  }

  /// nullptr for an unknown name.
  const Command* find(std::string_view name) const;

 private:
  template <class Handler>
  static auto read_arguments(const Keys<Handler>& keys, CommandRequest& request,
                             const std::stop_token& stop)
      -> Result<typename detail::Signature<Handler>::Values> {
    typename detail::Signature<Handler>::Values values;
    detail::ArgumentReader reader(request, keys, stop);
    std::apply([&](auto&... value) { (reader.read(value), ...); }, values);
    TRY(reader.finish());
    return values;
  }

  template <class Handler>
  static auto adapt(const Keys<Handler>& keys, Handler handler) {
    return [keys, handler = std::move(handler)](CommandRequest& request,
                                                const std::stop_token& stop) -> Answer {
      auto values = TRY(read_arguments<Handler>(keys, request, stop));
      return answer_of([&] { return std::apply(handler, std::move(values)); });
    };
  }

  template <class Handler>
  static auto adapt_staged(const Keys<Handler>& keys, Handler handler) {
    return
        [keys, handler = std::move(handler)](
            CommandRequest& request, const std::stop_token& stop) -> Result<Command::Rest, Json> {
          auto values = TRY(read_arguments<Handler>(keys, request, stop));
          return Command::Rest([rest = std::apply(handler, std::move(values))](
                                   const std::stop_token& task_stop) mutable {
            return answer_of([&] { return rest(task_stop); });
          });
        };
  }

  void add(std::string name, std::span<const std::string_view> keys, Command command);

  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace dorsk::commands
