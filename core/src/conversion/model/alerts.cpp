/*
 * Gives an alert kind its fixed lower-case name, and uses that name both as the key into the
 * labels and as the source of the default title.
 */
#include "conversion/model/alerts.h"

namespace kimbet::conversion::model {

std::string_view alert_name(Alert alert) {
  switch (alert) {
    case Alert::Note:
      return "note";
    case Alert::Tip:
      return "tip";
    case Alert::Important:
      return "important";
    case Alert::Warning:
      return "warning";
    case Alert::Caution:
      return "caution";
    case Alert::None:
      break;
  }
  return {};
}

std::string alert_title(Alert kind, const AlertLabels& labels) {
  std::string name(alert_name(kind));
  if (const auto label = labels.find(name); label != labels.end()) return label->second;
  // The names begin with a lower-case ASCII letter, which this shift relies on; the test skips the
  // empty name of Alert::None.
  if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

}  // namespace kimbet::conversion::model
