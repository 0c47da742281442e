#pragma once
// The generated inputs of the benchmarks: the documentation corpus, mixed-script text with
// CR LF line ends, a text of headings and a text repeated to a size.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/utf8.h"

namespace kimbet::bench {

// Cuts `text` back to its last whole UTF-8 character.
inline void trim_to_character(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every Markdown file under /usr/share/doc, in path order.
inline std::string documentation() {
  std::vector<std::filesystem::path> files;
  std::error_code failure;
  for (std::filesystem::recursive_directory_iterator it(
           "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied, failure),
       end;
       !failure && it != end; it.increment(failure)) {
    const std::filesystem::path& path = it->path();
    if ((path.extension() == ".md" || path.extension() == ".markdown") &&
        it->is_regular_file(failure)) {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  std::string out;
  for (const std::filesystem::path& path : files) {
    out += read_file(path);
    out += "\n\n";
  }
  return out;
}

// Words drawn from a script's letters.
inline std::string words(std::mt19937& random, char32_t first, char32_t last, std::size_t count,
                         std::size_t min_length, std::size_t max_length, const char* gap) {
  std::string out;
  std::uniform_int_distribution<std::uint32_t> letter(first, last);
  std::uniform_int_distribution<std::size_t> length(min_length, max_length);
  for (std::size_t w = 0; w < count; ++w) {
    for (std::size_t i = length(random); i > 0; --i) support::utf8::append(out, letter(random));
    out += gap;
  }
  return out;
}

// A section of Chinese, Thai and Arabic text with headings, emphasis, links and a list.
inline std::string multilingual(std::mt19937& random) {
  auto han = [&](std::size_t count, const char* gap) {
    return words(random, 0x4E00, 0x9FA5, count, 2, 4, gap);
  };
  auto thai = [&](std::size_t count) { return words(random, 0x0E01, 0x0E2E, count, 3, 8, " "); };
  auto arabic = [&](std::size_t count) { return words(random, 0x0627, 0x064A, count, 3, 7, " "); };
  std::string out;
  for (const std::string& piece : {std::string("## "),
                                   han(1, ""),
                                   std::string("\n\n"),
                                   han(12, "\xEF\xBC\x8C"),
                                   std::string("**"),
                                   han(2, ""),
                                   std::string("**\xE3\x80\x82"),
                                   han(10, "\xEF\xBC\x8C"),
                                   std::string("\n"),
                                   han(8, "\xE3\x80\x81"),
                                   std::string("\xE3\x80\x82\n\n"),
                                   thai(10),
                                   std::string("*"),
                                   thai(2),
                                   std::string("* "),
                                   thai(12),
                                   std::string("\n\n- "),
                                   arabic(6),
                                   std::string("["),
                                   arabic(1),
                                   std::string("](https://example.com/ar)\n- "),
                                   arabic(8),
                                   std::string("\n\n")}) {
    out += piece;
  }
  return out;
}

// About `bytes` of the documentation Markdown with a generated section every 32 kB.
inline std::string corpus(std::size_t bytes) {
  static const std::string docs = documentation();
  const std::string base =
      docs.empty() ? std::string("# Notes\n\nSome *text* with a [link](a.md).\n\n") : docs;
  std::mt19937 random(11);
  std::string out;
  out.reserve(bytes + 64 * 1024);
  std::size_t at = 0;
  while (out.size() < bytes) {
    std::size_t take = std::min<std::size_t>(32 * 1024, base.size() - at);
    out.append(base, at, take);
    at = (at + take) % base.size();
    out += "\n\n";
    out += multilingual(random);
  }
  out.resize(bytes);
  trim_to_character(out);
  return out;
}

// Lines of Latin words, Chinese and Japanese sentences and emoji, ended by CR LF.
inline std::string mixed_text(std::size_t bytes) {
  static const char* const kPieces[] = {"lorem ", "ipsum ", "dolor ",   "the ",     "writing ",
                                        "中文的", "句子。", "日本語の", "テキスト", "😀 ",
                                        "🎉",      "naïve ", "café "};
  std::mt19937 random(5);
  std::string text;
  text.reserve(bytes + 64);
  std::size_t line = 0;
  while (text.size() < bytes) {
    const char* piece = kPieces[random() % std::size(kPieces)];
    text += piece;
    line += std::char_traits<char>::length(piece);
    if (line > 70) {
      text += "\r\n";
      line = 0;
    }
  }
  text.resize(bytes);
  trim_to_character(text);
  return text;
}

// "# Heading N" lines with a blank line after each, to about `bytes`.
inline std::string headings(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 32);
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    out += "# Heading ";
    out += std::to_string(i);
    out += "\n\n";
  }
  return out;
}

// `text` repeated to about `bytes`, a blank line between the copies.
inline std::string repeated(const std::string& text, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + text.size() + 2);
  while (out.size() < bytes && !text.empty()) out += text + "\n\n";
  return out;
}

}  // namespace kimbet::bench
