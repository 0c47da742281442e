// module_graph SOURCE_ROOT: fails when the modules of the core include each other in a
// cycle. A module is a folder under SOURCE_ROOT; a file's `#include "a/b/c.h"` is an edge
// from the file's folder to "a/b". Each cycle is printed with one include that makes
// each of its edges, so the fix can start from a line.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Edge {
  std::string file;  // the including file, relative to the root
  int line = 0;
};

using Graph = std::map<std::string, std::map<std::string, Edge>>;  // from -> to -> first include

Graph read_graph(const fs::path& root) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  Graph graph;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const fs::path relative = entry.path().lexically_relative(root);
    const std::string from = relative.parent_path().generic_string();
    graph[from];
    std::ifstream in(entry.path());
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      std::smatch match;
      if (!std::regex_search(text, match, kInclude)) continue;
      const std::string to = fs::path(match[1].str()).parent_path().generic_string();
      if (to.empty() || to == from || !fs::is_directory(root / to)) continue;
      graph[from].try_emplace(to, Edge{relative.generic_string(), number});
    }
  }
  return graph;
}

// Strongly connected components of more than one module (Tarjan), each sorted.
std::vector<std::vector<std::string>> cycles(const Graph& graph) {
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> found;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& module) {
    index[module] = low[module] = next++;
    stack.push_back(module);
    on_stack.insert(module);
    const auto edges = graph.find(module);
    if (edges != graph.end()) {
      for (const auto& [to, edge] : edges->second) {
        if (!index.contains(to)) {
          visit(to);
          low[module] = std::min(low[module], low[to]);
        } else if (on_stack.contains(to)) {
          low[module] = std::min(low[module], index[to]);
        }
      }
    }
    if (low[module] != index[module]) return;
    std::vector<std::string> component;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      on_stack.erase(member);
      component.push_back(member);
    } while (member != module);
    if (component.size() > 1) {
      std::sort(component.begin(), component.end());
      found.push_back(component);
    }
  };
  for (const auto& [module, edges] : graph)
    if (!index.contains(module)) visit(module);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: module_graph SOURCE_ROOT\n";
    return 2;
  }
  const fs::path root = argv[1];
  const Graph graph = read_graph(root);
  const auto found = cycles(graph);
  for (const auto& component : found) {
    std::cout << "include cycle between modules:";
    for (const auto& module : component) std::cout << ' ' << module;
    std::cout << '\n';
    const std::set<std::string> members(component.begin(), component.end());
    for (const auto& module : component) {
      for (const auto& [to, edge] : graph.at(module)) {
        if (members.contains(to))
          std::cout << "  " << module << " -> " << to << "  (" << edge.file << ':' << edge.line
                    << ")\n";
      }
    }
  }
  std::cout << graph.size() << " modules, " << found.size() << " cycles\n";
  return found.empty() ? 0 : 1;
}
