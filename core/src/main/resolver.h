#pragma once
// main::Resolver: the answer of one invoke call. It settles once, from any thread: the
// first resolve or reject is delivered as the envelope {"ok":value} or {"err":value}, and
// every later one is refused. A call dropped unsettled is rejected, so a page never waits
// for an answer that cannot come.

#include <atomic>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace kimbet::main {

class Resolver {
 public:
  // `deliver` receives the envelope's text, on the thread that settles.
  explicit Resolver(std::function<void(std::string envelope)> deliver);
  ~Resolver();
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;

  // Each answers whether this call settled the resolver.
  bool resolve(const nlohmann::json& value);
  bool reject(const nlohmann::json& value);

 private:
  bool settle(const char* member, const nlohmann::json& value);

  std::function<void(std::string)> deliver_;
  std::atomic<bool> settled_ = false;
};

}  // namespace kimbet::main
