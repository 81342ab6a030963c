#pragma once

#include <fmt/core.h>

#include <string>
#include <tl/expected.hpp>
#include <type_traits>
#include <utility>

namespace dorsk {

/// An error on its way into a `Result`; made by `fail`.
template <class E>
struct [[nodiscard]] Failure {
  E error;
};

/// A value or an expected failure. `Result<>` is success or a message; `return {};` is its success.
template <class T = void, class E = std::string>
class [[nodiscard]] Result : public tl::expected<T, E> {
 public:
  using tl::expected<T, E>::expected;

  Result() = default;
  Result(tl::expected<T, E>&& other) : tl::expected<T, E>(std::move(other)) {}

  template <class G>
  requires std::is_constructible_v<E, G> Result(Failure<G> failure)
      : tl::expected<T, E>(tl::unexpect, E(std::move(failure.error))) {}
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

/// A failure with a formatted message.
template <class First, class... Rest>
Failure<std::string> fail(fmt::format_string<First, Rest...> format, First&& first,
                          Rest&&... rest) {
  return {fmt::format(format, std::forward<First>(first), std::forward<Rest>(rest)...)};
}

namespace detail {
template <class T, class E>
T take_value([[maybe_unused]] tl::expected<T, E>& result) {
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}
}  // namespace detail

}  // namespace dorsk

/// The value of a result; on failure, returns its error from the enclosing function. Change the
/// error's type on the way with `TRY(step().map_error(convert))`.
#define TRY(...)                                                              \
  ({                                                                          \
    auto tried_result = (__VA_ARGS__);                                        \
    if (!tried_result) return ::dorsk::fail(std::move(tried_result.error())); \
    ::dorsk::detail::take_value(tried_result);                                \
  })
