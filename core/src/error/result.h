#pragma once
// Result<T>: the value of a fallible operation or the error::Error that stopped it.
// No exception crosses a module boundary; every fallible function answers a Result.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

#include "error/error.h"

namespace kimbet {

template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, error::Error> &&
                                              !std::is_same_v<std::decay_t<U>, Result>,
                                          int> = 0>
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(error::Error error) : state_(std::in_place_index<1>, std::move(error)) {}
  Result(messages::Message message) : Result(error::Error(std::move(message))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return *std::get_if<0>(&checked()); }
  const T& value() const& { return *std::get_if<0>(&checked()); }
  T&& value() && { return std::move(*std::get_if<0>(&checked())); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

  // The error; only on a failed result.
  const error::Error& error() const& { return *std::get_if<1>(&state_); }
  error::Error&& error() && { return std::move(*std::get_if<1>(&state_)); }

 private:
  auto& checked() {
    assert(ok());
    return state_;
  }
  const auto& checked() const {
    assert(ok());
    return state_;
  }
  std::variant<T, error::Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(error::Error error) : error_(std::move(error)), failed_(true) {}
  Result(messages::Message message) : Result(error::Error(std::move(message))) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  void value() const { assert(ok()); }
  const error::Error& error() const& { return error_; }
  error::Error&& error() && { return std::move(error_); }

 private:
  error::Error error_ = error::Error::conflict();
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace kimbet

// KIMBET_TRY(expr): evaluates a Result; on failure returns its error from the enclosing
// function (which must answer a Result), otherwise yields the value.
#define KIMBET_TRY(...)                                                         \
  ({                                                                            \
    auto kimbet_try_result_ = (__VA_ARGS__);                                    \
    if (!kimbet_try_result_.ok()) return std::move(kimbet_try_result_).error(); \
    std::move(kimbet_try_result_).value();                                      \
  })
