// import_hyphenation SOURCE OUTPUT: turns the TeX pattern files hyph-NAME.tex of SOURCE into
// the eight built-in sets OUTPUT/NAME.json. The patterns and exceptions are copied token by
// token, unchanged; comments and TeX commands are dropped. The file's header (a commented
// block of "key: value" lines, nested by indentation) gives the copyright, the licence, the
// version and the minimum lengths before and after a break. SOURCE may hold a file SOURCE
// naming the upstream commit, which goes into each set's "source" text.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct Set {
  std::string name;
  // Where the built-in minimum differs from the file's own.
  std::optional<unsigned> right;
};

// The order is the sets' index in the program.
const std::vector<Set> kSets = {{"de-1996", {}}, {"en-gb", {}}, {"en-us", {}}, {"es", {}},
                                {"fr", 3},       {"pt", {}},    {"ru", {}},    {"tr", {}}};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "import_hyphenation: " << message << "\n";
  std::exit(1);
}

std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("cannot read " + path.string());
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// One line of the header: its indentation and its text after the indentation.
struct HeaderLine {
  std::size_t indent = 0;
  std::string text;
};

// The leading comment block, each line without its "%" and first space. It ends at the
// first line that is not a comment, or at a rule of "=" signs that starts free prose.
std::vector<HeaderLine> header(const std::string& file) {
  std::vector<HeaderLine> lines;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("%")) break;
    std::string body = line.substr(line.starts_with("% ") ? 2 : 1);
    if (body.starts_with("===")) break;
    const auto indent = body.find_first_not_of(' ');
    if (indent == std::string::npos) {
      lines.push_back({0, ""});
      continue;
    }
    lines.push_back({indent, body.substr(indent)});
  }
  return lines;
}

// The end of the block of lines more indented than line `at`.
std::size_t block_end(const std::vector<HeaderLine>& lines, std::size_t at) {
  std::size_t end = at + 1;
  while (end < lines.size() && (lines[end].text.empty() || lines[end].indent > lines[at].indent)) {
    ++end;
  }
  return end;
}

// The value of the key at `path` ("licence/name"): its text on the key's line, continued
// by the more indented lines after it (joined by spaces, by line feeds after "|", with a
// blank line kept as a paragraph break); empty when absent.
std::string value(const std::vector<HeaderLine>& lines, const std::string& path) {
  std::size_t begin = 0;
  std::size_t end = lines.size();
  std::istringstream keys(path);
  std::string key;
  std::getline(keys, key, '/');
  for (;;) {
    // The keys of this level are the block's least indented lines.
    std::size_t indent = std::string::npos;
    for (std::size_t i = begin; i < end; ++i) {
      if (!lines[i].text.empty()) indent = std::min(indent, lines[i].indent);
    }
    std::size_t at = end;
    for (std::size_t i = begin; i < end && at == end; ++i) {
      if (lines[i].indent == indent && lines[i].text.starts_with(key + ":")) at = i;
    }
    if (at == end) return "";
    std::string next;
    if (std::getline(keys, next, '/')) {
      begin = at + 1;
      end = block_end(lines, at);
      key = next;
      continue;
    }
    std::string rest = lines[at].text.substr(key.size() + 1);
    const auto start = rest.find_first_not_of(' ');
    rest = start == std::string::npos ? "" : rest.substr(start);
    const bool literal = rest == "|" || rest == "|-";
    std::string text = literal || rest == ">" || rest == ">-" ? "" : rest;
    std::string separator = " ";
    for (std::size_t j = at + 1; j < block_end(lines, at); ++j) {
      if (lines[j].text.empty()) {
        separator = "\n\n";
        continue;
      }
      if (!text.empty()) text += separator;
      separator = literal ? "\n" : " ";
      text += lines[j].text;
    }
    return text;
  }
}

// The white-space separated tokens of the group that follows `command` ("\patterns{"),
// comments removed; none when the file has no such group.
std::vector<std::string> group(const std::string& file, const std::string& command) {
  std::string code;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) code += line.substr(0, line.find('%')) + "\n";
  const auto start = code.find(command);
  if (start == std::string::npos) return {};
  const auto end = code.find('}', start);
  if (end == std::string::npos) fail("unclosed " + command);
  std::istringstream tokens(code.substr(start + command.size(), end - start - command.size()));
  std::vector<std::string> out;
  for (std::string token; tokens >> token;) out.push_back(token);
  return out;
}

std::string joined(const std::vector<std::string>& tokens) {
  std::string out;
  for (const auto& token : tokens) out += (out.empty() ? "" : "\n") + token;
  return out;
}

unsigned minimum(const std::vector<HeaderLine>& lines, const std::string& side) {
  const auto text = value(lines, "hyphenmins/typesetting/" + side);
  if (text.empty()) fail("no hyphenmins/typesetting/" + side);
  return static_cast<unsigned>(std::stoul(text));
}

// The licence text to travel with the patterns: the file's own text, or, for a licence
// known by name only, its name, version and address.
std::string notice(const std::vector<HeaderLine>& lines) {
  const auto text = value(lines, "licence/text");
  if (!text.empty()) return text;
  std::string out = value(lines, "licence/name");
  const auto version = value(lines, "licence/version");
  if (!version.empty()) out += " " + version;
  if (value(lines, "licence/or_later") == "true") out += " or later";
  const auto url = value(lines, "licence/url");
  if (!url.empty()) out += ", " + url;
  return out;
}

nlohmann::ordered_json import(const fs::path& source, const Set& set, const std::string& commit) {
  const auto name = "hyph-" + set.name + ".tex";
  const auto file = read(source / name);
  const auto lines = header(file);
  const auto patterns = group(file, "\\patterns{");
  if (patterns.empty()) fail(name + " holds no patterns");
  const unsigned file_right = minimum(lines, "right");
  const unsigned right = set.right.value_or(file_right);

  std::string how = name;
  const auto version = value(lines, "version");
  if (!version.empty()) how += " (" + version + ")";
  if (!commit.empty()) how += ", " + commit;
  how += "; comments and TeX commands removed, patterns and exceptions unchanged";
  if (right != file_right) {
    how += "; right minimum " + std::to_string(right) + " where the file gives " +
           std::to_string(file_right);
  }
  const auto licence = value(lines, "licence/name");

  nlohmann::ordered_json out;
  out["source"] = how;
  out["copyright"] = value(lines, "copyright");
  out["licence"] = licence.empty() ? "notice" : licence;
  out["notice"] = notice(lines);
  out["left"] = minimum(lines, "left");
  out["right"] = right;
  out["patterns"] = joined(patterns);
  out["exceptions"] = joined(group(file, "\\hyphenation{"));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: import_hyphenation SOURCE_FOLDER OUTPUT_FOLDER");
  const fs::path source = argv[1];
  const fs::path output = argv[2];
  std::string commit;
  if (fs::exists(source / "SOURCE")) {
    commit = read(source / "SOURCE");
    while (!commit.empty() && (commit.back() == '\n' || commit.back() == ' ')) commit.pop_back();
  }
  fs::create_directories(output);
  for (const auto& set : kSets) {
    std::ofstream(output / (set.name + ".json"), std::ios::binary)
        << import(source, set, commit).dump(2) << "\n";
  }
}
