/*
 * Checks that the PDF backend for running without a desktop refuses printing, the print panel and
 * the preview, each with the same error.
 */
#include <gtest/gtest.h>

#include "platform/pdf.h"
#include "print_error.h"

namespace kimbet::platform::pdf {
namespace {

TEST(PdfUnavailable, WithoutADesktopNothingIsPrintedOrShown) {
  Unavailable pdf;
  const error::Error refused(messages::Message("backend.pdfDesktop"));
  EXPECT_EQ(pdf.print("<article></article>", "out.pdf", false, {}, 0).error(), refused);
  EXPECT_EQ(pdf.print_panel("<article></article>", 0).error(), refused);
  EXPECT_EQ(pdf.preview("out.pdf").error(), refused);
}

}  // namespace
}  // namespace kimbet::platform::pdf
