#pragma once
// Result<T>: what an operation that can fail gives back, either its value
// or a Failure saying why it failed. An empty list or an absent record is a
// value; only an operation that could not do its work (a file that cannot
// be opened or read, a statement that failed) is a failure. Failures are
// values, never exceptions: a caller tests ok() before value(), and asking
// a failure for its value is a programming error (std::bad_variant_access).

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quizdeck::support {

// Why an operation failed, in words for the log; screens show their own text.
struct Failure {
  std::string reason;
};

template <class T>
class [[nodiscard]] Result final {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }

  // A success holding a value equal to `other` (a failure equals nothing).
  template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, Result>) && requires(const T& t, const U& u) {
      { t == u } -> std::convertible_to<bool>;
    }
  friend bool operator==(const Result& result, const U& other) {
    return result.ok() && result.value() == other;
  }

  // The failure's reason; empty for a success.
  const std::string& reason() const {
    static const std::string none;
    return ok() ? none : std::get<1>(state_).reason;
  }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace quizdeck::support
