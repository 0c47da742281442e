/*
 * Turns paths into text with "/" between their components on any platform, by walking the
 * components rather than printing the native string, and uses that text to name the entries a site
 * already has.
 */
#include "publish/site/paths.h"

#include <system_error>

#include "support/utf8.h"

namespace kimbet::publish::site {

std::string component_text(const std::filesystem::path& component) {
  if (component == component.root_directory()) return "/";
  return support::utf8::lossy(component.native());
}

std::string display_path(const std::filesystem::path& path) {
  std::string shown;
  for (const std::filesystem::path& component : path) {
    // The root's own text is "/", so no second slash follows it: "/" then "a" gives "/a".
    if (!shown.empty() && !shown.ends_with('/')) shown += '/';
    shown += component_text(component);
  }
  return shown;
}

std::vector<std::string> existing(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> out;
  for (const std::filesystem::path& path : paths) {
    // With an error code, exists returns false instead of throwing, so a lookup that fails counts
    // as not there.
    std::error_code failure;
    if (!std::filesystem::exists(folder / path, failure)) continue;
    out.push_back(display_path(path));
  }
  return out;
}

}  // namespace kimbet::publish::site
