#pragma once

#include <array>
#include <stop_token>
#include <tuple>

#include "commands/request.h"
#include "dorsk/base/json_reader.h"

namespace dorsk::commands {

struct Command {
  enum class Way {
    Quick,   ///< On the dispatch thread, one at a time, in order.
    Task,    ///< On a thread of its own.
    Staged,  ///< Begins as a quick command, and the rest runs as a task.
  };
  /// What a staged command leaves for its own thread.
  using Rest = std::function<Answer(const std::stop_token&)>;

  Way way;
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
class CommandTable {
 public:
  template <class Handler>
  using Keys = typename detail::Signature<Handler>::Keys;

  template <class Handler>
  void quick(std::string name, const Keys<Handler>& keys, Handler handler) {
    add(std::move(name), keys, {Command::Way::Quick, adapt(keys, std::move(handler))});
  }

  template <class Handler>
  void task(std::string name, const Keys<Handler>& keys, Handler handler) {
    add(std::move(name), keys, {Command::Way::Task, adapt(keys, std::move(handler))});
  }

  /// For a command whose beginning must keep its place among the quick commands, while the rest
  /// may wait, for a server say. `handler` runs as a quick one does and returns the rest: a
  /// callable that takes a `std::stop_token` and returns what a handler may.
  ///
  ///   table.staged("sign_in", {"name"}, [&](const std::string& name) {
  ///     forget_pending_attempt();
  ///     return [&, name](const std::stop_token& stop) { return sign_in(name, stop); };
  ///   });
  template <class Handler>
  void staged(std::string name, const Keys<Handler>& keys, Handler handler) {
    add(std::move(name), keys, {Command::Way::Staged, {}, adapt_staged(keys, std::move(handler))});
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
