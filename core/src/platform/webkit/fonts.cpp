#include "platform/webkit/fonts.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

// The alias file linked into the program (core/src/CMakeLists.txt).
extern "C" const char kimbet_font_aliases[];
extern "C" const unsigned long kimbet_font_aliases_size;

namespace kimbet::platform::webkit {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// Writes the file whole under a name of this process's own, then moves it into place: a
// second instance starting at the same moment never reads half of it.
Status write_whole(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path written = file;
  written += "." + std::to_string(::getpid());
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(written, ignored);
      return error::Error::io_at("ui.save", file, "could not be written");
    }
  }
  std::error_code failed;
  std::filesystem::rename(written, file, failed);
  if (failed) {
    std::error_code ignored;
    std::filesystem::remove(written, ignored);
    return error::Error::io_at("ui.save", file, failed);
  }
  return {};
}

}  // namespace

Status install_font_aliases(const std::filesystem::path& folder) {
  const std::filesystem::path configuration = folder / "fonts.conf";
  const char* const current = std::getenv("FONTCONFIG_FILE");
  // A process this one started inherits the configuration, aliases and all.
  if (current && configuration == current) return {};

  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) return error::Error::io_at("ui.save", folder, failed);
  const std::filesystem::path aliases = folder / "aliases.conf";
  KIMBET_TRY(write_whole(aliases, {kimbet_font_aliases, kimbet_font_aliases_size}));
  // A name that is not absolute is looked up in the system's configuration folder.
  const std::string reads = current && *current ? current : "fonts.conf";
  KIMBET_TRY(write_whole(
      configuration,
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n  <include ignore_missing=\"yes\">" +
          escaped(reads) + "</include>\n  <include>" + escaped(aliases.string()) +
          "</include>\n</fontconfig>\n"));
  ::setenv("FONTCONFIG_FILE", configuration.c_str(), 1);
  return {};
}

}  // namespace kimbet::platform::webkit
