#pragma once
// Whether this application is the desktop's default for Markdown files and for plain-text
// files, and claiming that role, behind a seam: platform/gio/ asks the desktop's own
// associations, the stand-in cannot tell, the fake answers what a test sets.

#include <atomic>
#include <mutex>
#include <vector>

namespace kimbet::platform::default_app {

// The four flags the front end reads ("supported", "isDefault", "textDefault", "refused").
struct State {
  bool supported = false;     // the desktop can tell, and knows this application
  bool is_default = false;    // the default for every Markdown type
  bool text_default = false;  // the default for every plain-text type
  bool refused = false;       // the latest claim was refused
  friend bool operator==(const State&, const State&) = default;
};

// The file types one claim or answer covers.
enum class Types { Markdown, Text };

// The desktop's answer for one list of types.
enum class Answer { Unsupported, Default, NotDefault };

class Handler {
 public:
  virtual ~Handler() = default;

  // Unsupported Markdown answer: every flag false. Otherwise supported, with each role from
  // its own answer and the refusal of the latest claim.
  State status();
  // Claims the Markdown types (or the plain-text types), then reads the status; a claim
  // the desktop grants later shows in a later status.
  State make_default();
  State make_text_default();

 protected:
  // The desktop's answer for the types.
  virtual Answer answer(Types types) = 0;
  // Starts a claim of the types; false when the desktop cannot take one.
  virtual bool claim(Types types) = 0;
  // Whether the latest claim was refused.
  virtual bool refused() = 0;
};

// The stand-in without a desktop: it cannot tell, and takes no claim.
class Unsupported final : public Handler {
 protected:
  Answer answer(Types) override { return Answer::Unsupported; }
  bool claim(Types) override { return false; }
  bool refused() override { return false; }
};

// Answers what the test sets, records every claim, and refuses claims while told to.
class FakeHandler final : public Handler {
 public:
  void set(Types types, Answer answer) {
    std::lock_guard guard(lock_);
    (types == Types::Markdown ? markdown_ : text_) = answer;
  }
  // Whether later claims are refused.
  void refuse_claims(bool refuse) { refuse_ = refuse; }
  std::vector<Types> claims() const {
    std::lock_guard guard(lock_);
    return claims_;
  }

 protected:
  Answer answer(Types types) override {
    std::lock_guard guard(lock_);
    return types == Types::Markdown ? markdown_ : text_;
  }
  bool claim(Types types) override {
    std::lock_guard guard(lock_);
    claims_.push_back(types);
    refused_ = refuse_.load();
    return true;
  }
  bool refused() override { return refused_; }

 private:
  mutable std::mutex lock_;
  Answer markdown_ = Answer::NotDefault;
  Answer text_ = Answer::NotDefault;
  std::vector<Types> claims_;
  std::atomic<bool> refuse_ = false;
  std::atomic<bool> refused_ = false;
};

}  // namespace kimbet::platform::default_app
