/*
 * Turns the linked-in template texts into records that the rest of the program can look up.
 * BUILT_IN wraps the texts as string views, TEMPLATES decodes them in that order into one static
 * vector, and find and list walk that vector. What these two return points into the vector's
 * records, so nothing may change it once it is built.
 */
#include "conversion/templates/catalogue.h"

#include "support/fatal.h"

// The texts, linked in by kimbet_embed; each is followed by a NUL and holds none.
extern "C" {
extern const char kimbet_template_abnt[];
extern const char kimbet_template_gost[];
extern const char kimbet_template_korea_official[];
extern const char kimbet_template_korea_report[];
extern const char kimbet_template_thai_official[];
extern const char kimbet_template_vietnam_nd30[];
extern const char kimbet_template_turkey_official[];
extern const char kimbet_template_indonesia_skripsi[];
extern const char kimbet_template_malaysia_thesis[];
extern const char kimbet_template_din_5008[];
extern const char kimbet_template_france_admin[];
extern const char kimbet_template_spain_academic[];
extern const char kimbet_template_japan_report[];
extern const char kimbet_template_china_gbt9704[];
extern const char kimbet_template_taiwan_report[];
extern const char kimbet_template_arabic_letter[];
extern const char kimbet_template_apa_7[];
extern const char kimbet_template_business_memo[];
}

namespace kimbet::conversion::templates {

const std::array<std::string_view, 18>& BUILT_IN() {
  // Each view is measured up to the first NUL, which is why a text may hold none. The number of
  // symbols must match the array size: one too many does not compile, one too few leaves an empty
  // view that TEMPLATES would try to decode.
  static const std::array<std::string_view, 18> texts = {
      kimbet_template_abnt,
      kimbet_template_gost,
      kimbet_template_korea_official,
      kimbet_template_korea_report,
      kimbet_template_thai_official,
      kimbet_template_vietnam_nd30,
      kimbet_template_turkey_official,
      kimbet_template_indonesia_skripsi,
      kimbet_template_malaysia_thesis,
      kimbet_template_din_5008,
      kimbet_template_france_admin,
      kimbet_template_spain_academic,
      kimbet_template_japan_report,
      kimbet_template_china_gbt9704,
      kimbet_template_taiwan_report,
      kimbet_template_arabic_letter,
      kimbet_template_apa_7,
      kimbet_template_business_memo,
  };
  return texts;
}

const std::vector<Template>& TEMPLATES() {
  static const std::vector<Template> catalogue = [] {
    std::vector<Template> out;
    out.reserve(BUILT_IN().size());
    for (std::string_view text : BUILT_IN()) {
      auto decoded = decode(text);
      // The next line takes the value without another check, so it relies on fatal not returning.
      if (!decoded) support::fatal(kTemplatesOurs, decoded.error().text());
      out.push_back(std::move(decoded).value());
    }
    return out;
  }();
  return catalogue;
}

const Template* find(std::string_view id) {
  for (const Template& record : TEMPLATES()) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

std::vector<Summary> list() {
  std::vector<Summary> out;
  out.reserve(TEMPLATES().size());
  // The loop must bind by reference: the views of a copied record would dangle after each turn.
  for (const Template& record : TEMPLATES())
    out.push_back({record.id, record.lang, record.name, record.standard});
  return out;
}

}  // namespace kimbet::conversion::templates
