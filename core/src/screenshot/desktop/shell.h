#pragma once
// screenshot::desktop::Shell: what the desktop host needs of the toolkit beyond its windows:
// events to pages and the save chooser. The desktop shell implements it on its main
// thread; every call waits there for its answer, so none may be made on the main thread.

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "error/result.h"

namespace kimbet::screenshot::desktop {

class Shell {
 public:
  virtual ~Shell() = default;
  // Sends the event with its payload to the page of the window `label`. Fails with Io "no
  // window labelled {label}" when there is none.
  virtual Status emit(std::string_view label, std::string_view event,
                      const nlohmann::json& payload) = 0;
  // Asks the writer where to save a PNG picture: the desktop's save chooser in `folder`
  // (none: where the chooser likes), `name` suggested, PNG files offered, asking before it
  // replaces a file. The path chosen, or none when the writer cancelled. Blocks until the
  // writer answers.
  virtual Result<std::optional<std::filesystem::path>> choose_save(
      std::string_view name, const std::optional<std::filesystem::path>& folder) = 0;
};

}  // namespace kimbet::screenshot::desktop
