#pragma once
// engine::Searches: the cancel flag of each running workspace search, by search id, behind
// a leaf lock (support/ranked_mutex.h). The search itself reads only its flag.

#include <map>
#include <string>
#include <string_view>

#include "engine/stop_flag.h"
#include "support/ranked_mutex.h"

namespace kimbet::engine {

class Searches {
 public:
  // Registers a new, lowered flag under `id` (replacing any flag under it) and answers it.
  StopFlag start(std::string_view id);

  // Raises the flag registered under `id`; nothing when there is none.
  void cancel(std::string_view id);

  // Whether a search is registered under `id`.
  bool has(std::string_view id);

  // Removes the flag under `id` when it is `flag`: a later search under the same id keeps
  // its own.
  void finish(std::string_view id, const StopFlag& flag);

 private:
  support::Locked<std::map<std::string, StopFlag, std::less<>>, support::Rank::kLeaf> flags_;
};

}  // namespace kimbet::engine
