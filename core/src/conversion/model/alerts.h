#pragma once
// Alert block quotes by name and title, as every writer of the model shows them: the HTML
// page's classes and titles, and the office writers' bold first line.

#include <map>
#include <string>
#include <string_view>

#include "conversion/model/node.h"

namespace kimbet::conversion::model {

// Alert kind name ("note", "tip", "important", "warning", "caution") to its title.
using AlertLabels = std::map<std::string, std::string>;

// The name of an alert kind as its class and its labels spell it ("note", "tip",
// "important", "warning", "caution"); empty for none.
std::string_view alert_name(Alert alert);

// The labels' title for the kind, else the kind's name with a capital ("Note").
std::string alert_title(Alert kind, const AlertLabels& labels);

}  // namespace kimbet::conversion::model
