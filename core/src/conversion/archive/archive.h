#pragma once
// A ZIP archive built in memory: entries in the order they were added, each deflated or
// stored, all dated 1980-01-01 so that the same document gives the same bytes.

#include <string>
#include <utility>
#include <vector>

#include "error/result.h"

namespace kimbet::conversion::archive {

class Archive {
 public:
  void add(std::string name, std::string bytes, bool deflate = true);
  // The archive's bytes; Io carrying the library's text when it cannot be built.
  Result<std::string> finish() const;

 private:
  struct Entry {
    std::string name;
    std::string bytes;
    bool deflate = true;
  };
  std::vector<Entry> entries_;
};

}  // namespace kimbet::conversion::archive
