// module_graph SOURCE_ROOT MODULE_TABLE [--forbid TARGET=MODULE,...]...
//
// Checks the modules of the core against the includes of their files, and fails when:
// - modules include each other in a cycle;
// - a module includes a header of a module it does not stand on, directly or through the
//   modules it declares (a missing dependency), or declares a module whose headers none of
//   its files include (an unused one), or one the table does not have;
// - a file lies in a folder no module is made of;
// - a module that --forbid names stands on TARGET, by an include or through what it declares.
// MODULE_TABLE is the CMake file of the kimbet_module(NAME SOURCES globs [EXCLUDE files]
// DEPS ...) calls: a module is made of the folders of its SOURCES globs, less the files
// EXCLUDE names, and its DEPS of the form kimbet::NAME are the modules it declares (the rest
// are outside libraries). A file's `#include "a/b/c.h"` uses the module made of "a/b". Each
// fault is printed with a file and line that show it, so the fix can start from a line.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Module {
  std::set<std::string> folders;
  std::set<std::string> excluded;  // files relative to the root
  std::vector<std::string> declared;
};

using Table = std::map<std::string, Module>;

struct Include {
  std::string file;  // the including file, relative to the root
  int line = 0;
};

// Module -> module it includes -> the first include that does.
using Uses = std::map<std::string, std::map<std::string, Include>>;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The words of every kimbet_module(...) call, comments left out.
std::vector<std::vector<std::string>> module_calls(const std::string& cmake) {
  std::string code;
  bool quoted = false;
  bool comment = false;
  for (const char c : cmake) {
    if (c == '\n') comment = false;
    if (comment) continue;
    if (c == '"') quoted = !quoted;
    if (c == '#' && !quoted) {
      comment = true;
      continue;
    }
    code.push_back(c);
  }
  static const std::regex kCall(R"(\bkimbet_module\(([^)]*)\))");
  std::vector<std::vector<std::string>> calls;
  for (std::sregex_iterator it(code.begin(), code.end(), kCall), end; it != end; ++it) {
    std::istringstream words((*it)[1].str());
    calls.emplace_back(std::istream_iterator<std::string>(words),
                       std::istream_iterator<std::string>());
  }
  return calls;
}

Table read_table(const std::string& cmake) {
  Table table;
  for (const auto& words : module_calls(cmake)) {
    if (words.empty()) continue;
    Module& module = table[words.front()];
    std::string section;
    for (auto word = words.begin() + 1; word != words.end(); ++word) {
      if (*word == "SOURCES" || *word == "EXCLUDE" || *word == "DEPS") {
        section = *word;
      } else if (section == "SOURCES") {
        module.folders.insert(fs::path(*word).parent_path().generic_string());
      } else if (section == "EXCLUDE") {
        module.excluded.insert(*word);
      } else if (section == "DEPS" && word->starts_with("kimbet::")) {
        module.declared.push_back(word->substr(8));
      }
    }
  }
  return table;
}

class Checker {
 public:
  Checker(fs::path root, Table table) : root_(std::move(root)), table_(std::move(table)) {
    for (const auto& [name, module] : table_)
      for (const auto& folder : module.folders) owners_[folder].push_back(name);
  }

  // Every fault, each on a line of its own; the count of faults.
  int check(const std::map<std::string, std::set<std::string>>& forbidden) {
    read_includes();
    owners_once();
    cycles();
    declarations();
    for (const auto& [target, modules] : forbidden) {
      if (!table_.contains(target)) fault("--forbid names " + target + ", which is no module");
      for (const auto& module : modules) keep_off(module, target);
    }
    return faults_;
  }

 private:
  void fault(const std::string& text) {
    std::cout << text << '\n';
    ++faults_;
  }

  static std::string at(const Include& include) {
    return include.file + ':' + std::to_string(include.line);
  }

  std::optional<std::string> owner(const std::string& folder) const {
    const auto found = owners_.find(folder);
    if (found == owners_.end()) return std::nullopt;
    return found->second.front();
  }

  void read_includes() {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    for (const auto& [name, module] : table_) uses_[name];
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const auto extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      const fs::path relative = entry.path().lexically_relative(root_);
      const std::string file = relative.generic_string();
      const auto from = owner(relative.parent_path().generic_string());
      if (!from) {
        fault("no module is made of the folder of " + file);
        continue;
      }
      if (table_.at(*from).excluded.contains(file)) continue;
      std::istringstream lines(read_text(entry.path()));
      std::string text;
      for (int number = 1; std::getline(lines, text); ++number) {
        std::smatch match;
        if (!std::regex_search(text, match, kInclude)) continue;
        const auto to = owner(fs::path(match[1].str()).parent_path().generic_string());
        if (to && to != from) uses_[*from].try_emplace(*to, Include{file, number});
      }
    }
  }

  void owners_once() {
    for (const auto& [folder, names] : owners_) {
      if (names.size() < 2) continue;
      std::string text = "the folder " + folder + " makes more than one module:";
      for (const auto& name : names) text += ' ' + name;
      fault(text);
    }
  }

  // Strongly connected components of more than one module (Tarjan), each sorted.
  void cycles() {
    std::map<std::string, int> index, low;
    std::set<std::string> on_stack;
    std::vector<std::string> stack;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& module) {
      index[module] = low[module] = next++;
      stack.push_back(module);
      on_stack.insert(module);
      for (const auto& [to, include] : uses_.at(module)) {
        if (!index.contains(to)) {
          visit(to);
          low[module] = std::min(low[module], low[to]);
        } else if (on_stack.contains(to)) {
          low[module] = std::min(low[module], index[to]);
        }
      }
      if (low[module] != index[module]) return;
      std::set<std::string> members;
      std::string member;
      do {
        member = stack.back();
        stack.pop_back();
        on_stack.erase(member);
        members.insert(member);
      } while (member != module);
      if (members.size() > 1) report_cycle(members);
    };
    for (const auto& [module, uses] : uses_)
      if (!index.contains(module)) visit(module);
  }

  void report_cycle(const std::set<std::string>& members) {
    std::string text = "include cycle between modules:";
    for (const auto& module : members) text += ' ' + module;
    for (const auto& module : members)
      for (const auto& [to, include] : uses_.at(module))
        if (members.contains(to)) text += "\n  " + module + " -> " + to + "  (" + at(include) + ")";
    fault(text);
  }

  // The modules `module` stands on through its declarations, each with the one it was
  // reached from (the module itself for those it declares).
  std::map<std::string, std::string> reached(const std::string& module) const {
    std::map<std::string, std::string> from;
    std::vector<std::string> queue = {module};
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const auto found = table_.find(queue[i]);
      if (found == table_.end()) continue;
      for (const auto& next : found->second.declared)
        if (next != module && from.try_emplace(next, queue[i]).second) queue.push_back(next);
    }
    return from;
  }

  void declarations() {
    for (const auto& [name, module] : table_) {
      const auto stands_on = reached(name);
      const auto& uses = uses_.at(name);
      for (const auto& [to, include] : uses)
        if (!stands_on.contains(to))
          fault(name + " includes " + to + ", which it does not stand on  (" + at(include) + ")");
      for (const auto& declared : module.declared) {
        if (!table_.contains(declared))
          fault(name + " declares " + declared + ", which is no module");
        else if (!uses.contains(declared))
          fault(name + " declares " + declared + " and includes none of its headers");
      }
    }
  }

  void keep_off(const std::string& module, const std::string& target) {
    if (!table_.contains(module)) {
      fault("--forbid names " + module + ", which is no module");
      return;
    }
    if (!table_.contains(target)) return;
    if (const auto include = uses_.at(module).find(target); include != uses_.at(module).end()) {
      fault(module + " must not stand on " + target + " but includes it  (" + at(include->second) +
            ")");
      return;
    }
    const auto from = reached(module);
    if (!from.contains(target)) return;
    std::vector<std::string> path = {target};
    while (path.back() != module) path.push_back(from.at(path.back()));
    std::string text = module + " must not stand on " + target + " but does:";
    for (auto step = path.rbegin(); step != path.rend(); ++step)
      text += (step == path.rbegin() ? " " : " -> ") + *step;
    fault(text);
  }

  const fs::path root_;
  const Table table_;
  std::map<std::string, std::vector<std::string>> owners_;  // folder -> modules made of it
  Uses uses_;
  int faults_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::map<std::string, std::set<std::string>> forbidden;  // target -> modules kept off it
  bool usable = args.size() >= 2 && args.size() % 2 == 0;
  for (std::size_t i = 2; usable && i < args.size(); i += 2) {
    const std::string_view rule = args[i + 1];
    const auto equals = rule.find('=');
    usable = args[i] == "--forbid" && equals != std::string_view::npos && equals > 0;
    if (!usable) break;
    std::istringstream modules(std::string(rule.substr(equals + 1)));
    for (std::string module; std::getline(modules, module, ',');)
      forbidden[std::string(rule.substr(0, equals))].insert(module);
  }
  if (!usable) {
    std::cerr << "usage: module_graph SOURCE_ROOT MODULE_TABLE [--forbid TARGET=MODULE,...]...\n";
    return 2;
  }
  const fs::path root(args[0]);
  const fs::path table(args[1]);
  if (!fs::is_directory(root) || !fs::is_regular_file(table)) {
    std::cerr << "module_graph: " << root << " must be a folder and " << table << " a file\n";
    return 2;
  }
  Checker checker(root, read_table(read_text(table)));
  const int faults = checker.check(forbidden);
  std::cout << faults << (faults == 1 ? " fault\n" : " faults\n");
  return faults == 0 ? 0 : 1;
}
