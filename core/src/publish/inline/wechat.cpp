/*
 * Rewrites an article's tree in two stages, before and after its pictures are placed. prepare
 * parses the body, runs endnotes when the preset asks for them, then the heading, code and figure
 * steps, and serialises the result; endnotes goes first, so its notes section passes through the
 * later steps too. finish takes a parsed tree and depends on the wx-figure and wx-step classes
 * that figure writes. Notes carries the numbering through one endnotes call: it collects
 * footnotes, then rewrites links and references, then writes the section, which uses up what was
 * gathered.
 */
#include "publish/inline/wechat.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "publish/dom/parse.h"
#include "publish/dom/walk.h"
#include "publish/dom/write.h"
#include "publish/inline/rules.h"
#include "publish/inline/values.h"
#include "support/unicode.h"

namespace kimbet::publish::inline_::wechat {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

constexpr std::string_view kNoBreak = "\u00a0";

bool blank(std::string_view text) {
  return support::unicode::trim(text).empty();
}

std::string trimmed_text(const dom::Nodes& nodes) {
  const std::string text = dom::text(nodes);
  return std::string(support::unicode::trim(text));
}

dom::Element ref_mark(std::size_t number) {
  return element("sup", "wx-ref", {"[" + std::to_string(number) + "]"});
}

// The footnotes' contents by label, taken from the footnotes section.
using Definitions = std::map<std::string, dom::Nodes, std::less<>>;

// Trailing blank texts removed, the last text's trailing white space too; an element at
// the end stops this.
void trim_content(dom::Nodes& content) {
  while (!content.empty() && content.back().text()) {
    std::string& text = *content.back().text();
    if (blank(text)) {
      content.pop_back();
      continue;
    }
    // trim returns a view into text, so measuring from text's start to the view's end keeps
    // leading white space: for "  a b  " the view starts at 2 and is 3 long, and 5 bytes stay.
    const auto kept = support::unicode::trim(text);
    text =
        std::string(text.data(), static_cast<std::size_t>(kept.data() + kept.size() - text.data()));
    break;
  }
}

// The state of one endnotes call. A note's number is its index in entries plus one, for links and
// footnotes alike, so both maps must hold indices into that one vector, which grows only at its
// end.
struct Notes {
  const preset::Preset& preset;
  const NoteHeadings& headings;
  bool cjk;
  Losses& losses;
  Definitions definitions;
  std::vector<Entry> entries;
  // Where each address and each footnote label stands in `entries`: a long text links
  // thousands of addresses, too many to look through for every link.
  std::unordered_map<std::string, std::size_t> links_at;
  std::unordered_map<std::string, std::size_t> notes_at;

  // A link inside a footnote gets no number of its own: its address is written in brackets behind
  // its text, and the anchor goes even when no address is added.
  dom::Nodes note_link_text(dom::Element a) const {
    if (a.name != "a") return {std::move(a)};
    const std::string href(a.attr("href").value_or(""));
    const std::string text = dom::text(a.children);
    dom::Nodes out = std::move(a.children);
    if (becomes_note(href, text, preset.keep_link_hosts)) {
      out.emplace_back(cjk ? "（" + href + "）" : " (" + href + ")");
    }
    return out;
  }

  void collect(const dom::Element& section) {
    dom::each(section.children, [this](const dom::Element& item) {
      const auto id = item.attr("id");
      // The label is what follows "fn-": the id "fn-2" gives "2", which must equal the trimmed
      // text of the reference for the note to find its content.
      if (!id || id->size() < 3 || !id->starts_with("fn-")) return;
      dom::Nodes content = dom::map(item.children, footnote_body);
      if (preset.links != preset::Links::Keep) {
        content = dom::map(std::move(content),
                           [this](dom::Element e) { return note_link_text(std::move(e)); });
      }
      trim_content(content);
      // Of two items with the same id, the later one wins.
      definitions.insert_or_assign(std::string(id->substr(3)), std::move(content));
    });
  }

  dom::Nodes link(dom::Element a) {
    const std::string href(a.attr("href").value_or(""));
    // Tested ahead of the preset, so empty and in-page addresses lose their anchor even where
    // links are kept.
    if (href.empty() || href.starts_with('#')) return std::move(a.children);
    if (preset.links == preset::Links::Keep) return {std::move(a)};
    if (!link_host(href)) return std::move(a.children);
    // Reached with false when the host is kept or the text is the address; a link that shows its
    // own address becomes plain text even on a kept host.
    if (!becomes_note(href, dom::text(a.children), preset.keep_link_hosts)) {
      if (trimmed_text(a.children) == href) return std::move(a.children);
      return {std::move(a)};
    }
    // entries.size() is the index a new entry is about to get. For a known address try_emplace
    // changes nothing, so a repeated link shows the first one's number and the list keeps the
    // first one's content.
    const auto [at, added] = links_at.try_emplace(href, entries.size());
    if (added) entries.emplace_back(LinkEntry{href, a.children});
    dom::Nodes out;
    out.emplace_back(element("span", "wx-link", std::move(a.children)));
    out.emplace_back(ref_mark(at->second + 1));
    return out;
  }

  dom::Nodes reference(const dom::Element& sup) {
    std::string label = trimmed_text(sup.children);
    // The number comes from the place in entries, not from the label: footnote "1" met when two
    // links are already listed shows as "[3]".
    const auto [at, added] = notes_at.try_emplace(label, entries.size());
    if (added) {
      losses.add(LossKind::FootnotesEndnotes);
      entries.emplace_back(FootnoteEntry{std::move(label)});
    }
    return {ref_mark(at->second + 1)};
  }

  dom::Nodes rewrite(dom::Element e) {
    if (e.name == "a") return link(std::move(e));
    if (e.name == "sup" && e.has_class("footnote-ref")) return reference(e);
    return {std::move(e)};
  }

  // Must run once and last, because it moves the contents out of definitions and entries.
  dom::Element section() {
    const bool footnotes_only = std::all_of(entries.begin(), entries.end(), [](const Entry& e) {
      return std::holds_alternative<FootnoteEntry>(e);
    });
    const std::string links = blank(headings.links) ? "Links" : headings.links;
    dom::Nodes notes;
    notes.emplace_back(element("p", "wx-notes-title", {footnotes_only ? headings.notes : links}));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      dom::Nodes note;
      note.emplace_back(element("span", "wx-note-number", {"[" + std::to_string(i + 1) + "]"}));
      note.emplace_back(std::string(" "));
      if (const auto* footnote = std::get_if<FootnoteEntry>(&entries[i])) {
        // A label without a definition leaves a note with just its number; a definition that no
        // reference names is not written at all.
        if (auto found = definitions.find(footnote->label); found != definitions.end()) {
          std::move(found->second.begin(), found->second.end(), std::back_inserter(note));
          definitions.erase(found);
        }
      } else {
        auto& link = std::get<LinkEntry>(entries[i]);
        if (!blank(dom::text(link.content))) {
          std::move(link.content.begin(), link.content.end(), std::back_inserter(note));
          note.emplace_back(std::string(cjk ? "：" : ": "));
        }
        note.emplace_back(link.href);
      }
      notes.emplace_back(element("p", "wx-note", std::move(note)));
    }
    return element("section", "wx-notes", std::move(notes));
  }
};

bool heading_level(std::string_view name, int& level) {
  if (name.size() != 2 || name[0] != 'h' || name[1] < '1' || name[1] > '6') return false;
  level = name[1] - '0';
  return true;
}

// Turns the paragraph into a figure only when its one child besides blank text is an img whose src
// is found in images; otherwise the paragraph comes back whole.
dom::Nodes figure(dom::Element p, std::span<const render::ImageRef> images) {
  const dom::Element* only = nullptr;
  std::size_t count = 0;
  for (const auto& child : p.children) {
    if (child.text() && blank(*child.text())) continue;
    ++count;
    only = child.element();
  }
  if (count != 1 || !only || only->name != "img") return {std::move(p)};
  const auto src = only->attr("src");
  const auto* ref = src ? render::find_ref(images, *src) : nullptr;
  if (!ref) return {std::move(p)};
  dom::Nodes children;
  children.emplace_back(*only);
  if (auto text = caption(ref->alt)) children.emplace_back(element("p", "wx-caption", {*text}));
  // An empty place for the step mark, made only when the picture has no url; finish fills it and
  // moves it to the front, or drops it.
  if (!ref->url) children.emplace_back(element("section", "wx-step", {}));
  return {element("section", "wx-figure", std::move(children))};
}

// Pending spaces as one fewer no-break spaces and one space.
void flush(PreState& state, std::string& run) {
  // Three pending spaces become two no-break spaces and a plain one, which leaves a point where
  // the line can wrap.
  if (state.pending == 0) return;
  for (std::size_t i = 1; i < state.pending; ++i) run += kNoBreak;
  run += ' ';
  state.pending = 0;
}

// "12pt" as "16px": times 4/3, rounded to hundredths (halves away from zero), shortest form.
std::string pixels(std::string_view number) {
  const std::string text(number);
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) value = 0;
  // 12 gives 16, 10.5 gives 14 and 10 gives 13.33.
  const double rounded = std::round(value * 4.0 / 3.0 * 100.0) / 100.0;
  std::string out = fmt::format("{:.2f}", rounded);
  while (out.ends_with('0')) out.pop_back();
  if (out.ends_with('.')) out.pop_back();
  // A tiny negative length such as -0.001 rounds to "-0.00", which the stripping above leaves as
  // "-0".
  if (out == "-0") out = "0";
  return out + "px";
}

// Copies the stretches between matches unchanged, along with the character before each number:
// "margin:4pt 6pt" becomes "margin:5.33px 8px".
std::string px_style(std::string_view style, support::regex::Matcher& matcher) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = 0; at <= style.size();) {
    if (matcher.find(style, at) != support::regex::Found::Match) break;
    const auto whole = matcher.span();
    const auto before = *matcher.group(1);
    const auto number = *matcher.group(2);
    out.append(style.substr(copied, before.end - copied));
    out += pixels(style.substr(number.start, number.end - number.start));
    copied = whole.end;
    at = whole.end > whole.start ? whole.end : whole.end + 1;
  }
  return out.append(style.substr(copied));
}

}  // namespace

std::optional<std::string> link_host(std::string_view href) {
  std::string_view rest;
  if (href.starts_with("https://")) {
    rest = href.substr(8);
  } else if (href.starts_with("http://")) {
    rest = href.substr(7);
  } else {
    return std::nullopt;
  }
  // Path, query and fragment go first, so that an "@" or ":" in them is not taken for user
  // information or a port: after the scheme, "me@HOST:8080/a" ends as "host".
  rest = rest.substr(0, rest.find_first_of("#/?"));
  if (const auto at = rest.rfind('@'); at != rest.npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, rest.find(':'));
  if (rest.empty()) return std::nullopt;
  return ascii_lower(rest);
}

bool becomes_note(std::string_view href, std::string_view text,
                  const std::vector<std::string>& kept) {
  const auto host = link_host(href);
  if (!host) return false;
  for (const auto& each : kept) {
    const auto name = ascii_lower(each);
    if (*host == name) return false;
    // The dot makes only whole labels count: with "b.c" kept, "a.b.c" matches and "xb.c" does not.
    // The size test keeps the index from going below zero.
    if (host->size() > name.size() && host->ends_with(name) &&
        (*host)[host->size() - name.size() - 1] == '.') {
      return false;
    }
  }
  return support::unicode::trim(text) != href;
}

std::string prepare(std::string_view body, std::span<const render::ImageRef> images,
                    const preset::Preset& preset, const NoteHeadings& headings, bool cjk,
                    Losses& losses) {
  dom::Nodes nodes = dom::parse_fragment(body);
  if (preset.footnotes == preset::Footnotes::Endnotes) {
    nodes = endnotes(std::move(nodes), preset, headings, cjk, losses);
  }
  if (const auto collapse_to = preset.headings.collapse_to) {
    nodes = dom::map(std::move(nodes), [&](dom::Element e) -> dom::Nodes {
      int level = 0;
      // With max_level 3 and collapse_to 3, an h5 becomes an h3 of class "wx-h5", so the class
      // still tells the old level.
      if (heading_level(e.name, level) && level > preset.headings.max_level) {
        losses.add(LossKind::HeadingsCollapsed);
        e.name = "h" + std::to_string(*collapse_to);
        e.set_attr("class", "wx-h" + std::to_string(level));
      }
      return {std::move(e)};
    });
  }
  if (preset.code.wrap == preset::Wrap::PreWrap) {
    // One matcher for the walk: each one sets up a stack of its own for the pattern.
    support::regex::Matcher matcher(PT_PATTERN());
    dom::each_mut(nodes, [&matcher](dom::Element& e) {
      if (e.name != "pre") return;
      PreState state;
      e.children = pre_text(std::move(e.children), state);
      trim_trailing(e.children);
    });
  }
  nodes = dom::map(std::move(nodes), [images](dom::Element e) -> dom::Nodes {
    if (e.name != "p") return {std::move(e)};
    return figure(std::move(e), images);
  });
  dom::Element root("section");
  root.set_attr("data-kimbet", "");
  root.children = std::move(nodes);
  std::string out;
  dom::serialize({std::move(root)}, false, out);
  return out;
}

dom::Nodes endnotes(dom::Nodes nodes, const preset::Preset& preset, const NoteHeadings& headings,
                    bool cjk, Losses& losses) {
  Notes notes{preset, headings, cjk, losses, {}, {}, {}, {}};
  // The footnotes section is taken out before links are rewritten; left in place, its links would
  // receive numbers of their own and its text would appear again beside the notes.
  nodes = dom::map_down(std::move(nodes), [&notes](dom::Element e) -> dom::Down {
    if (e.name != "section" || !e.has_class("footnotes")) return e;
    notes.collect(e);
    return dom::Nodes{};
  });
  nodes =
      dom::map(std::move(nodes), [&notes](dom::Element e) { return notes.rewrite(std::move(e)); });
  if (!notes.entries.empty()) nodes.emplace_back(notes.section());
  return nodes;
}

dom::Nodes finish(dom::Nodes nodes, std::span<const images::ImageOut> placed, std::string_view mark,
                  std::string_view faint) {
  const auto labels = step_labels(placed, mark);
  // A mark is known only by its text: an unstyled span whose whole text equals one of the labels.
  // The mark passed to finish must therefore be the one those spans were written with.
  const auto is_step_label = [&labels](const dom::Element& e) {
    return e.name == "span" && !e.attr("style") &&
           std::find(labels.begin(), labels.end(), dom::text(e.children)) != labels.end();
  };
  const auto is_step_mark = [&is_step_label](const dom::Node& node) {
    return node.element() && is_step_label(*node.element());
  };
  nodes = dom::map_down(std::move(nodes), [&](dom::Element e) -> dom::Down {
    if (e.name == "section" && e.has_class("wx-figure")) {
      const auto step = std::find_if(e.children.begin(), e.children.end(), is_step_mark);
      const bool has_img =
          std::any_of(e.children.begin(), e.children.end(),
                      [](const dom::Node& n) { return n.element() && n.element()->name == "img"; });
      if (step == e.children.end() && !has_img) return dom::Nodes{};
      // Only the span's children are taken over; the span itself, which would take the faint
      // colour below, stays behind.
      const dom::Nodes mark_content =
          step == e.children.end() ? dom::Nodes{} : step->element()->children;
      dom::Nodes rebuilt;
      std::optional<dom::Node> place;
      for (auto& child : e.children) {
        // Every mark in the figure goes, later ones too: from a mark, a caption and a wx-step, the
        // figure keeps the wx-step with the mark's content, then the caption.
        if (is_step_mark(child)) continue;
        if (child.element() && child.element()->has_class("wx-step")) {
          if (step == e.children.end()) continue;
          child.element()->children = mark_content;
          place = std::move(child);
          continue;
        }
        rebuilt.push_back(std::move(child));
      }
      if (place) rebuilt.insert(rebuilt.begin(), std::move(*place));
      return dom::Nodes{std::move(e).with(std::move(rebuilt))};
    }
    if (is_step_label(e)) {
      e.style_set("color", faint);
      return dom::Nodes{std::move(e)};
    }
    return e;
  });
  // One matcher for the walk: each one sets up a stack of its own for the pattern.
  support::regex::Matcher matcher(PT_PATTERN());
  dom::each_mut(nodes, [&matcher](dom::Element& e) {
    if (e.name == "div") e.name = "section";
    if (const auto style = e.attr("style")) e.set_attr("style", px_style(*style, matcher));
  });
  return nodes;
}

std::vector<std::string> step_labels(std::span<const images::ImageOut> placed,
                                     std::string_view mark) {
  std::vector<std::string> labels;
  for (const auto& image : placed) {
    if (image.placement == images::Placement::Step && image.step) {
      labels.push_back(images::step_mark(mark, *image.step));
    }
  }
  return labels;
}

std::optional<std::string> caption(std::string_view alt) {
  const auto text = support::unicode::trim(alt);
  if (text.empty()) return std::nullopt;
  if (text.size() > 3) {
    const std::string lower = ascii_lower(text);
    for (const auto* extension : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg", ".bmp"}) {
      if (std::string_view(lower).ends_with(extension)) return std::nullopt;
    }
  }
  return std::string(text);
}

dom::Element element(std::string name, std::string_view cls, dom::Nodes children) {
  dom::Element made(std::move(name));
  made.set_attr("class", std::string(cls));
  made.children = std::move(children);
  return made;
}

// Spaces are settled within each text, but whether a line has begun carries over through state:
// after a line feed inside a span, spaces in the next node still count as indentation.
dom::Nodes pre_text(dom::Nodes children, PreState& state) {
  dom::Nodes out;
  for (auto& child : children) {
    if (auto* e = child.element()) {
      e->children = pre_text(std::move(e->children), state);
      out.push_back(std::move(child));
      continue;
    }
    std::string run;
    for (const char c : *child.text()) {
      if (c == '\r') continue;
      if (c == '\n') {
        if (!run.empty()) out.emplace_back(std::move(run));
        run.clear();
        out.emplace_back(dom::Element("br"));
        // Spaces waiting at the end of a line are discarded, not written.
        state.pending = 0;
        state.line_start = true;
        continue;
      }
      if (c == ' ' || c == '\t') {
        const std::size_t count = c == ' ' ? 1 : 4;
        if (state.line_start) {
          for (std::size_t i = 0; i < count; ++i) run += kNoBreak;
        } else {
          state.pending += count;
        }
        continue;
      }
      flush(state, run);
      run += c;
      state.line_start = false;
    }
    flush(state, run);
    if (!run.empty()) out.emplace_back(std::move(run));
  }
  return out;
}

// Works from the back and into nested elements: for "x", a br and a span holding just a br, the
// span is emptied and removed, then the br, and "x" ends the loop.
void trim_trailing(dom::Nodes& nodes) {
  while (!nodes.empty()) {
    auto& last = nodes.back();
    if (const auto* text = last.text()) {
      if (!blank(*text)) return;
      nodes.pop_back();
      continue;
    }
    auto& e = *last.element();
    if (e.name != "br") {
      trim_trailing(e.children);
      if (!e.children.empty()) return;
    }
    nodes.pop_back();
  }
}

// The class before the number rules out the tail of a name, so "col-3pt" is no length, while
// ":-3pt" is matched with its minus.
const support::regex::Regex& PT_PATTERN() {
  static const support::regex::Regex pattern = compiled(R"((^|[^\w.#-])(-?\d*\.?\d+)pt\b)");
  return pattern;
}

}  // namespace kimbet::publish::inline_::wechat
