#pragma once
// The rules of one ignore file (".gitignore", ".ignore", a repository's exclude file, the
// user's global excludes file): one glob pattern a line, matched case-sensitively against
// paths relative to the folder the rules belong to.
//
// A line: blank lines and lines starting with "#" are nothing; trailing spaces are dropped
// unless escaped with "\"; a leading "!" keeps what earlier lines ignored; a trailing "/"
// matches folders only; a pattern holding another "/" is anchored to the rules' folder
// (a leading "/" only anchors), one without matches the last name at any depth. In a
// pattern "*" and "?" match within one name, "[...]" is a set ("!" or "^" negates it,
// ranges and [:alpha:]-style classes allowed), "\" quotes the next character, and "**"
// standing alone between slashes (or at an end) matches across folders.

#include <string>
#include <string_view>
#include <vector>

namespace kimbet::search::ignore {

// What the rules say of one path: nothing, ignore it, or keep it (a "!" line matched last).
enum class Verdict { None, Ignore, Keep };

class Rules {
 public:
  // The rules of an ignore file's text; lines that make no pattern are left out.
  static Rules parse(std::string_view text);

  bool empty() const { return patterns_.empty(); }

  // The verdict of the last pattern that matches `relative` ("/"-separated, relative to
  // the rules' folder; `directory` when it names a folder), None when none does.
  Verdict match(std::string_view relative, bool directory) const;

 private:
  struct Pattern {
    std::string glob;
    bool keep = false;          // a "!" line
    bool folders_only = false;  // a trailing "/"
    bool anchored = false;      // matched against the whole relative path
  };
  std::vector<Pattern> patterns_;
};

// True when the whole of `text` matches the glob `pattern` (the syntax above).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace kimbet::search::ignore
