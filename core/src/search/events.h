#pragma once
// The messages of a workspace search on the page's channel, one JSON text each.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "error/error.h"
#include "platform/channel.h"

namespace kimbet::search {

// One matching line.
struct Hit {
  std::string path;  // the file's full path as text (invalid UTF-8 as U+FFFD)
  std::uint64_t line = 0;
  std::string text;  // the line's first 500 characters, its terminator kept when shorter
};

struct SearchEvent {
  struct Batch {
    std::vector<Hit> hits;
  };
  struct Done {
    std::uint64_t count = 0;
    bool cancelled = false;
    bool truncated = false;
    std::uint64_t errors = 0;
  };
  struct Failure {
    error::Error error;
  };
  std::variant<Batch, Done, Failure> kind;

  // Writes the event as compact JSON, members in this order: {"type":"batch","hits":[{"path",
  // "line","text"}]}, {"type":"done","count","cancelled","truncated","errors"} or
  // {"type":"error","message":<the error's JSON form>}, and hands it to `channel`. Answers
  // whether the channel took it.
  bool serialize(platform::Channel& channel) const;
};

}  // namespace kimbet::search
