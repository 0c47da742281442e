/*
 * Reads a PDF file back for the tests through poppler (text, fonts, outline tree) and qpdf (page
 * boxes, outline targets). Each function opens the file anew and shares no state with the others.
 * A file that poppler can't load gives an empty result, while qpdf's processFile throws and the
 * exception reaches the caller.
 */
#include "pdf/read_pdf.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-font.h>
#include <poppler/cpp/poppler-page.h>
#include <poppler/cpp/poppler-toc.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <qpdf/QPDFPageObjectHelper.hh>

#include <functional>
#include <memory>

namespace kimbet::tests {
namespace {

std::string utf8(const poppler::ustring& text) {
  const poppler::byte_array bytes = text.to_utf8();
  return {bytes.begin(), bytes.end()};
}

// Appends to one shared string at every depth: a comma goes before each item but the first,
// brackets only around children that exist. A with children B and C, then D, gives "A[B, C], D".
void describe(const std::vector<poppler::toc_item*>& items, std::string& out) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += utf8(items[i]->title());
    if (!items[i]->children().empty()) {
      out += "[";
      describe(items[i]->children(), out);
      out += "]";
    }
  }
}

}  // namespace

std::vector<std::string> page_texts(const std::filesystem::path& pdf) {
  std::vector<std::string> texts;
  const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf));
  if (!document) return texts;
  for (int i = 0; i < document->pages(); ++i) {
    const std::unique_ptr<poppler::page> page(document->create_page(i));
    // An empty rectangle makes poppler take the whole page.
    texts.push_back(utf8(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout)));
  }
  return texts;
}

std::vector<std::pair<double, double>> page_sizes(const std::filesystem::path& pdf) {
  QPDF document;
  document.processFile(pdf.c_str());
  std::vector<std::pair<double, double>> sizes;
  for (auto& page : QPDFPageDocumentHelper(document).getAllPages()) {
    const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    // A media box need not start at the origin, so the corners are subtracted: [10 20 110 220] is
    // 100 by 200.
    sizes.emplace_back(box.urx - box.llx, box.ury - box.lly);
  }
  return sizes;
}

std::vector<std::string> embedded_fonts(const std::filesystem::path& pdf) {
  std::vector<std::string> names;
  const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf));
  if (!document) return names;
  for (const poppler::font_info& font : document->fonts()) {
    if (font.is_embedded()) names.push_back(font.name());
  }
  return names;
}

std::string outline_tree(const std::filesystem::path& pdf) {
  const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf));
  if (!document) return "";
  const std::unique_ptr<poppler::toc> toc(document->create_toc());
  std::string out;
  // create_toc gives null for a file without an outline. The root is only a container, so the tree
  // starts at its children.
  if (toc) describe(toc->root()->children(), out);
  return out;
}

std::vector<Mark> outline_marks(const std::filesystem::path& pdf) {
  QPDF document;
  document.processFile(pdf.c_str());
  // Object ids in page order, so that an id's position is the 0-based page number.
  std::vector<QPDFObjGen> pages;
  for (auto& page : QPDFPageDocumentHelper(document).getAllPages())
    pages.push_back(page.getObjectHandle().getObjGen());
  std::vector<Mark> marks;
  QPDFOutlineDocumentHelper outline(document);
  // A std::function, because the lambda has to call itself by name.
  const std::function<void(std::vector<QPDFOutlineObjectHelper>)> walk = [&](auto items) {
    for (auto& item : items) {
      Mark mark{item.getTitle()};
      QPDFObjectHandle destination = item.getDest();
      // Items 2 and 3 are taken as the point, as in [page /XYZ left top zoom]. Other destinations
      // leave the mark at page -1 and point (0, 0).
      if (destination.isArray() && destination.getArrayNItems() >= 4) {
        const QPDFObjGen page = destination.getArrayItem(0).getObjGen();
        for (std::size_t i = 0; i < pages.size(); ++i) {
          if (pages[i] == page) mark.page = static_cast<int>(i);
        }
        mark.x = destination.getArrayItem(2).getNumericValue();
        mark.y = destination.getArrayItem(3).getNumericValue();
      }
      // Stored before its children are walked, which makes the order depth first with parents
      // ahead.
      marks.push_back(mark);
      walk(item.getKids());
    }
  };
  walk(outline.getTopLevelOutlines());
  return marks;
}

}  // namespace kimbet::tests
