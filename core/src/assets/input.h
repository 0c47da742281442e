#pragma once
// assets::Input: where a picture taken into a document's assets folder comes from.

#include <filesystem>
#include <string>
#include <variant>

namespace kimbet::assets {

struct Input {
  // A picture file anywhere on disk, to be copied in.
  struct File {
    std::filesystem::path path;
    bool operator==(const File&) const = default;
  };
  // The picture's bytes as base64 text (decoded by the importer), with the name it came under.
  struct Bytes {
    std::string name;
    std::string base64;
    bool operator==(const Bytes&) const = default;
  };
  // As Bytes, stored under a numbered form of the name (screenshots).
  struct Numbered {
    std::string name;
    std::string base64;
    bool operator==(const Numbered&) const = default;
  };
  // A picture the document already links (`src` as written), stored again as `name`.
  struct Rename {
    std::string src;
    std::string name;
    bool operator==(const Rename&) const = default;
  };

  std::variant<File, Bytes, Numbered, Rename> value;

  bool operator==(const Input&) const = default;
};

}  // namespace kimbet::assets
