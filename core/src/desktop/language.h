#pragma once
// The toolkit's own words (the file and print dialogs' buttons, places and columns) in the
// interface language. The toolkit looks its words up in the message catalogues by the
// LANGUAGE environment variable at each lookup, so choosing a language is setting it. A
// variable set while other threads may read the environment is safe only when it already
// exists (its value is swapped in place), hence the first call at start.

#include <string_view>

namespace kimbet::desktop {

// Makes sure LANGUAGE exists, keeping the value the desktop gave (or none) for "follow the
// system". Call before any thread starts. Never fails.
void keep_language_variable();

// The toolkit's words in `language` (a tag as the pages write it: "ja", "pt-BR",
// "zh-CN"), widgets made from now on laid out right to left when `right_to_left`; an empty
// tag gives the desktop's own words back. Main thread only; never fails (a language the
// toolkit has no words for shows its words in English).
void use_interface_language(std::string_view language, bool right_to_left);

}  // namespace kimbet::desktop
