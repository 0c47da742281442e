/*
 * Builds a PDF in memory with qpdf and writes it to the path in one go at the end. All pages share
 * one font and one resource dictionary, and a map from content to stream lets equal pages share
 * their stream as well. The options change the font's text map and the encryption, not the way
 * pages are drawn.
 */
#include "pdf/make_pdf.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>

namespace kimbet::tests {

void write_pdf(const std::filesystem::path& path, const std::vector<PdfPage>& pages,
               const PdfOptions& options) {
  using Object = QPDFObjectHandle;
  QPDF pdf;
  pdf.emptyPDF();
  Object font = pdf.makeIndirectObject(
      Object::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  if (options.a_reads_as_32) {
    std::string map =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def "
        "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <";
    // Code 41 (hex) is "A", and 0061 is "a" in UTF-16, so a single glyph maps to a string of 32
    // letters.
    for (int i = 0; i < 32; ++i) map += "0061";
    map += "> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    font.replaceKey("/ToUnicode", Object::newStream(&pdf, map));
  }
  Object resources = Object::parse("<< /Font << >> >>");
  resources.getKey("/Font").replaceKey("/F1", font);
  resources = pdf.makeIndirectObject(resources);

  std::map<std::string, Object> streams;
  for (const PdfPage& page : pages) {
    // A tenth of a point a glyph: a thousand glyphs still fit on one line of the page.
    std::string content = page.drawing;
    // The text goes into a PDF string literal as it stands, so parentheses in it must balance and
    // a backslash starts an escape.
    if (!page.text.empty()) content += "\nBT /F1 0.1 Tf 20 400 Td (" + page.text + ") Tj ET";
    auto stream = streams.find(content);
    if (stream == streams.end())
      stream = streams.emplace(content, Object::newStream(&pdf, content)).first;
    Object made =
        pdf.makeIndirectObject(Object::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    made.replaceKey("/Contents", stream->second);
    made.replaceKey("/Resources", resources);
    // The false appends the page at the end, which keeps the order of the list.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(made), false);
  }
  QPDFWriter writer(pdf, path.c_str());
  if (!options.user_password.empty() || !options.owner_password.empty()) {
    // With only an owner password the user password is empty, and the file then opens without
    // asking for one.
    writer.setR6EncryptionParameters(options.user_password.c_str(), options.owner_password.c_str(),
                                     true, true, true, true, true, true, qpdf_r3p_full, true);
  }
  writer.write();
}

}  // namespace kimbet::tests
