/*
 * Adds bookmarks to a PDF that is already printed, from the headings in the layout's JSON answer.
 * Headings become outline items in document order, nested with a stack of open levels. A second,
 * recursive pass then ties parents and siblings together, since an item needs its later neighbour
 * and the count of everything below it. The result goes to a second file, which must pass a check
 * before it takes the place of the first. Exceptions from qpdf end as false.
 */
#include "platform/pdf/outline.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <exception>
#include <system_error>

#include <nlohmann/json.hpp>

namespace kimbet::platform::pdf {
namespace {

using Object = QPDFObjectHandle;

// An entry of the outline and the entries nested under it (indices into the list).
struct Entry {
  // A handle to an indirect object of the document: copies refer to the same object, so keys set
  // through one show in all.
  Object item;
  std::vector<std::size_t> children;
};

// The fraction is cut towards zero, so 2.7 gives 2 and -0.5 gives 0.
std::int64_t whole_number(const nlohmann::json& value) {
  if (!value.is_number()) return 0;
  const double number = std::trunc(value.get<double>());
  return std::isfinite(number) ? static_cast<std::int64_t>(number) : 0;
}

// Links the entries as the children of `parent` (an item or the outline's root) and
// answers how many entries lie under it, all of them shown open.
std::int64_t link(Object parent, const std::vector<std::size_t>& children,
                  std::vector<Entry>& entries) {
  if (children.empty()) return 0;
  std::int64_t count = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Object item = entries[children[i]].item;
    item.replaceKey("/Parent", parent);
    if (i > 0) item.replaceKey("/Prev", entries[children[i - 1]].item);
    if (i + 1 < children.size()) item.replaceKey("/Next", entries[children[i + 1]].item);
    // Each child counts itself and all below it: a lone level-1 heading with two level-2 headings
    // gives 2 for its item and 3 for the root.
    count += 1 + link(item, entries[children[i]].children, entries);
  }
  parent.replaceKey("/First", entries[children.front()].item);
  parent.replaceKey("/Last", entries[children.back()].item);
  parent.replaceKey("/Count", Object::newInteger(count));
  return count;
}

// The outlined document written beside the file, then moved over it once it opens: the
// printed file stays whole however the writing fails.
bool replace(QPDF& document, const std::filesystem::path& pdf,
             const std::function<bool(const std::filesystem::path&)>& check) {
  std::filesystem::path written = pdf;
  written += ".outline";
  bool opens = false;
  try {
    // qpdf still reads objects from the source file while it writes, so the output cannot be that
    // same file.
    QPDFWriter writer(document, written.c_str());
    writer.write();
    opens = check(written);
  } catch (const std::exception&) {
  }
  if (!opens) {
    std::error_code ignored;
    std::filesystem::remove(written, ignored);
    return false;
  }
  std::error_code failed;
  std::filesystem::rename(written, pdf, failed);
  if (failed) std::filesystem::remove(written, failed);
  return !failed;
}

}  // namespace

std::vector<Heading> read_headings(std::string_view answer) {
  // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
  // yields an empty list.
  const nlohmann::json value = nlohmann::json::parse(answer, nullptr, false);
  std::vector<Heading> headings;
  if (!value.is_object()) return headings;
  const auto found = value.find("headings");
  if (found == value.end() || !found->is_array()) return headings;
  for (const nlohmann::json& entry : *found) {
    if (!entry.is_object()) continue;
    const auto text = entry.find("text");
    if (text == entry.end() || !text->is_string()) continue;
    Heading heading;
    heading.text = text->get<std::string>();
    heading.level = whole_number(entry.value("level", nlohmann::json()));
    heading.sheet = whole_number(entry.value("sheet", nlohmann::json()));
    const nlohmann::json y = entry.value("y", nlohmann::json());
    heading.y = y.is_number() ? y.get<double>() : 0;
    headings.push_back(std::move(heading));
  }
  return headings;
}

bool opens_as_pdf(const std::filesystem::path& pdf) {
  QPDF document;
  document.setSuppressWarnings(true);
  try {
    document.processFile(pdf.c_str());
    // A file that parses but has no pages counts as not opening.
    return !QPDFPageDocumentHelper(document).getAllPages().empty();
  } catch (const std::exception&) {
    return false;
  }
}

bool add_outline(const std::filesystem::path& pdf, const std::vector<Heading>& headings,
                 double margin) {
  return add_outline(pdf, headings, margin, opens_as_pdf);
}

bool add_outline(const std::filesystem::path& pdf, const std::vector<Heading>& headings,
                 double margin, const std::function<bool(const std::filesystem::path&)>& check) {
  QPDF document;
  document.setSuppressWarnings(true);
  try {
    document.processFile(pdf.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
    std::vector<Entry> entries;
    std::vector<std::size_t> top;
    // The open entries from the outermost in, each with its level.
    std::vector<std::pair<std::size_t, std::int64_t>> open;
    for (const Heading& heading : headings) {
      // Skipped before the nesting below, so a heading without a page never becomes a parent.
      if (heading.sheet < 0 || heading.sheet >= static_cast<std::int64_t>(pages.size())) continue;
      QPDFPageObjectHelper& page = pages[static_cast<std::size_t>(heading.sheet)];
      const Object::Rectangle bounds = page.getMediaBox().getArrayAsRectangle();
      const double x = margin + bounds.llx;
      // PDF heights grow upward in points, 72 to the inch against 96 CSS pixels: on a page whose
      // top is at 792, with margin 72, a heading at 96 pixels lands at 792 - 72 - 72 = 648.
      const double y = bounds.ury - margin - heading.y * 72 / 96;
      Object destination = Object::newArray();
      destination.appendItem(page.getObjectHandle());
      destination.appendItem(Object::newName("/XYZ"));
      destination.appendItem(Object::newReal(x, 2));
      destination.appendItem(Object::newReal(y, 2));
      // A null zoom keeps the viewer's current one.
      destination.appendItem(Object::newNull());
      Object item = document.makeIndirectObject(Object::newDictionary());
      item.replaceKey("/Title", Object::newUnicodeString(heading.text));
      item.replaceKey("/Dest", destination);

      while (!open.empty() && open.back().second >= heading.level) open.pop_back();
      (open.empty() ? top : entries[open.back().first].children).push_back(entries.size());
      // Entries of the same or a deeper level were closed above: for levels 1, 3, 2 the last
      // closes the 3 and nests under the 1. The index is taken before the entry is added.
      open.emplace_back(entries.size(), heading.level);
      entries.push_back({item, {}});
    }
    if (top.empty()) return false;
    Object root = document.makeIndirectObject(Object::newDictionary());
    root.replaceKey("/Type", Object::newName("/Outlines"));
    link(root, top, entries);
    document.getRoot().replaceKey("/Outlines", root);
    return replace(document, pdf, check);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kimbet::platform::pdf
