// Pretty wrapping of paragraphs in the offscreen view: the language sheet asks for it in
// some languages, and in the writing view it once ended the page's web process. Each such
// language is printed and pictured here, in the real view, so a crash shows as a failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "conversion/html/page.h"
#include "conversion/parse/parse.h"
#include "pdf/read_pdf.h"
#include "platform/capture/stitch.h"
#include "platform/webkit/printing.h"
#include "platform/webkit/snapshot.h"
#include "print_error.h"
#include "webkit/desktop.h"

namespace kimbet::platform::webkit {
namespace {

using ::testing::HasSubstr;
using tests::while_the_main_loop_runs;

class Wrapping : public tests::DesktopTest {};

TEST_F(Wrapping, EveryLanguageThatWrapsPrettilyPrintsAndIsPictured) {
  const struct {
    const char* language;
    const char* sentence;
    const char* word;  // one word of the sentence, as the PDF's text gives it back
  } cases[] = {
      {"en", "The ferry left the harbour at seven, and the gulls followed it out to sea.",
       "harbour"},
      {"de", "Die Fähre verließ den Hafen um sieben, und die Möwen folgten ihr aufs Meer.",
       "Hafen"},
      {"fr", "Le bac a quitté le port à sept heures, et les mouettes l'ont suivi au large.",
       "mouettes"},
      {"es", "El transbordador salió del puerto a las siete y las gaviotas lo siguieron.",
       "gaviotas"},
      {"pt", "A balsa deixou o porto às sete, e as gaivotas seguiram-na até ao mar alto.",
       "gaivotas"},
      {"ru", "Паром вышел из гавани в семь часов, и чайки летели за ним до самого моря.", "гавани"},
      {"tr", "Feribot limandan saat yedide ayrıldı ve martılar onu denize kadar izledi.",
       "martılar"},
      {"id", "Feri meninggalkan pelabuhan pukul tujuh, dan camar mengikutinya ke laut.",
       "pelabuhan"},
      {"ms", "Feri meninggalkan pelabuhan pada pukul tujuh, dan burung camar mengekorinya.",
       "mengekorinya"},
      {"vi", "Chiếc phà rời bến cảng lúc bảy giờ, và đàn hải âu bay theo nó ra biển.", "cảng"},
  };
  Pdf printer;
  WebKit pictures;
  for (const auto& [language, sentence, word] : cases) {
    SCOPED_TRACE(language);
    std::string markdown = "# Harbour\n\n";
    for (int paragraph = 0; paragraph < 6; ++paragraph) {
      for (int repeat = 0; repeat < 4; ++repeat) markdown += std::string(sentence) + " ";
      markdown += "\n\n";
    }
    std::vector<messages::Message> notices;
    const auto nodes = conversion::model::parse(markdown, notices);
    ASSERT_TRUE(nodes.ok());
    const std::string printed_page =
        conversion::html::print_page(nodes.value(), 2, true, "", language);
    const std::string pictured_page =
        conversion::html::page_with(nodes.value(), {}, 2, true, "", language);
    // The rule is there to be tried.
    ASSERT_THAT(printed_page, HasSubstr("text-wrap:pretty"));
    ASSERT_THAT(pictured_page, HasSubstr("text-wrap:pretty"));

    const auto pdf = folder_ / (std::string(language) + ".pdf");
    const Status printed =
        while_the_main_loop_runs([&] { return printer.print(printed_page, pdf, false, {}, 56); });
    ASSERT_TRUE(printed.ok()) << printed.error().debug();
    const std::vector<std::string> texts = tests::page_texts(pdf);
    ASSERT_FALSE(texts.empty());
    EXPECT_THAT(texts[0], HasSubstr(word));

    const auto png = while_the_main_loop_runs(
        [&] { return capture::long_png(pictures, pictured_page, 800, 2); });
    ASSERT_TRUE(png.ok()) << png.error().debug();
    std::ofstream(shown("webkit-wrapping-" + std::string(language) + ".png"), std::ios::binary)
        << png.value();
    const auto picture = capture::decode(png.value());
    ASSERT_TRUE(picture.ok()) << picture.error().debug();
    EXPECT_EQ(picture->width, 1600u);
    EXPECT_GT(picture->height, 400u);  // a heading and six paragraphs of several lines
  }
}

}  // namespace
}  // namespace kimbet::platform::webkit
