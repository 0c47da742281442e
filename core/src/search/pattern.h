#pragma once
// What a match of a query is, shared by the workspace search and the search in one
// document: the expression source a query stands for, the whole-word rule, and the
// iteration over matches (ordinary or whole words only, under a bound on the work).

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "search/query.h"
#include "support/regex.h"

namespace kimbet::search {

// The expression text of one character of an escaped literal in a caseless Turkish or
// Azerbaijani search: I and ı become "(?-i:[Iı])", i and İ become "(?-i:[iİ])", every other
// character stands for itself.
std::string letter_pattern(char32_t c);

// The source of the expression a query stands for: a regular expression as written; a
// literal with every character the syntax treats as special (\ . + * ? ( ) | [ ] { } ^ $ #
// & - ~) escaped and, when case does not matter and the primary subtag of `lang` is "tr" or
// "az" (ASCII case ignored), each character through letter_pattern. Neither case nor whole
// words are written into it. Never fails: the compiler reports a source that does not
// compile.
std::string pattern(const Query& query);

// How windows of a text stand for the whole text in a search for one expression.
struct Windowing {
  // Bytes a window holds before a search's start: room for the expression's look-behinds
  // (nested ones add up, so as many times the longest as the source opens), and two
  // characters more for "^" after a line end, "\b" and the whole-word rule.
  std::size_t margin = 0;
  // The most line feeds a match takes in, when bounded: no search looks past the one after
  // them.
  std::optional<std::size_t> line_feeds;
};

// The windowing of the expression `source`, compiled as `regex`; none for an expression
// whose matches windows cannot keep (see the definition).
std::optional<Windowing> windowing(std::string_view source, const support::regex::Regex& regex);

// Whether the outer character joins the inner one into a longer word: the outer one is
// present, a letter or digit (Alphabetic, or general category Nd, Nl or No) outside the
// scripts that write words without spaces (CJK ideographs, kana, Hangul syllables), and the
// inner one is absent or outside those scripts as well.
bool joins_word(std::optional<char32_t> inner, std::optional<char32_t> outer);

// Whether the match [start, end) of valid UTF-8 `text` (character boundaries) stands alone
// as a word: neither its first character with the one before it nor its last with the one
// after it joins_word. An empty match has neither first nor last character.
bool stands_alone(std::string_view text, std::size_t start, std::size_t end);

// A text read through a window that moves along it, for a text not held in one piece.
class Window {
 public:
  virtual ~Window() = default;
  // The text's length in bytes.
  virtual std::size_t size() const = 0;
  // The text's bytes from `base`, the character boundary at most three bytes before `from`
  // (or at it), to `to` or the end, whichever comes first. The view ends at a character
  // boundary, at most four bytes short of `to` unless it is the end. The view lasts until
  // the next call.
  virtual std::string_view show(std::size_t from, std::size_t to, std::size_t& base) = 0;
};

// The successive matches of one expression in one text, leftmost first, not overlapping.
class Matches {
 public:
  enum class Next {
    Match,      // matcher() holds the next match
    End,        // no match is left
    Cancelled,  // the cancel flag was raised
    Failed,     // a bound on the work was reached; error_text() says which
  };

  Next next();
  // After Match: the match, in bytes of the whole text.
  support::regex::Span span() const;
  // The bytes the matcher's spans count from: the whole text, or the window shown last.
  std::string_view subject() const { return text_; }
  const support::regex::Matcher& matcher() const { return matcher_; }
  const std::string& error_text() const { return error_text_; }

 private:
  friend std::optional<Matches> captures(support::regex::Matcher&, std::string_view, bool);
  friend Matches words(support::regex::Matcher&, std::string_view, const std::atomic<bool>*);
  friend Matches windowed(support::regex::Matcher&, Window&, Windowing, bool);
  Matches(support::regex::Matcher& matcher, std::string_view text, bool whole_word,
          const std::atomic<bool>* cancel);
  Matches(support::regex::Matcher& matcher, Window& window, Windowing windowing, bool whole_word);
  support::regex::Found find();
  bool covers(std::size_t at) const;
  void show(std::size_t at, std::size_t ahead);
  std::size_t step(std::size_t at) const;
  Next fail(std::string text);

  support::regex::Matcher& matcher_;
  std::string_view text_;  // the whole text, or the window shown
  std::size_t base_ = 0;   // where text_ starts in the whole text
  std::size_t size_;       // bytes of the whole text
  Window* window_ = nullptr;
  Windowing windowing_;
  bool goes_on_ = false;       // the window shown ends before the text does
  std::size_t lines_end_ = 0;  // after the window's last line feed, with bounded line_feeds
  std::size_t vouched_ = 0;    // a search from before this byte stays before lines_end_
  std::size_t clear_ = 0;      // no match starts between from_ and this byte
  bool whole_word_;
  const std::atomic<bool>* cancel_;
  std::size_t from_ = 0;  // where the next search starts
  bool done_ = false;
  std::size_t budget_;  // bytes the whole-word retries may still cover
  std::string error_text_;
};

// The ordinary iteration: every match, empty ones included, an empty match moving the next
// search one character on. None when `whole_word` is set (see words).
std::optional<Matches> captures(support::regex::Matcher& matcher, std::string_view text,
                                bool whole_word);

// Only the matches that are not empty and stand alone: after a match that does not, the
// next search starts one character after its start, so overlapping candidates are tried.
// The retries may cover eight times the text's bytes (at least 64 KiB) in all; beyond that
// the iteration fails, as it does when `cancel` (if given) is raised. Every search sees the
// whole text, so what lies before its start still counts for anchors.
Matches words(support::regex::Matcher& matcher, std::string_view text,
              const std::atomic<bool>* cancel);

// The iteration of captures, or of words when `whole_word` is set (without a cancel flag),
// over a text read through `window`, for an expression compiled for pieces and its
// `windowing`. The matches are those of the text held in one piece, found under the same
// bounds on the work; the window moves on by some 64 KiB at a time.
Matches windowed(support::regex::Matcher& matcher, Window& window, Windowing windowing,
                 bool whole_word);

}  // namespace kimbet::search
