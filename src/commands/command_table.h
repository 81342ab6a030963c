#pragma once

#include <array>
#include <stop_token>
#include <tuple>

#include "commands/request.h"
#include "dorsk/base/json_reader.h"

namespace dorsk::commands {

struct Command {
  enum class Way {
    Quick,  ///< On the dispatch thread, one at a time, in order.
    Task,   ///< On a thread of its own.
  };

  Way way;
  std::function<Answer(CommandRequest&, const std::stop_token&)> run;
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

  /// nullptr for an unknown name.
  const Command* find(std::string_view name) const;

 private:
  template <class Handler>
  static auto adapt(const Keys<Handler>& keys, Handler handler) {
    return [keys, handler = std::move(handler)](CommandRequest& request,
                                                const std::stop_token& stop) -> Answer {
      typename detail::Signature<Handler>::Values values;
      detail::ArgumentReader reader(request, keys, stop);
      std::apply([&](auto&... value) { (reader.read(value), ...); }, values);
      TRY(reader.finish());
      if constexpr (std::is_void_v<decltype(std::apply(handler, std::move(values)))>) {
        std::apply(handler, std::move(values));
        return Json();
      } else {
        return to_answer(std::apply(handler, std::move(values)));
      }
    };
  }

  void add(std::string name, std::span<const std::string_view> keys, Command command);

  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace dorsk::commands
