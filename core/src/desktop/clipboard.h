#pragma once
// The clipboard commands of the pages: "plugin:clipboard-manager|read_text" (refused with
// "the clipboard holds no text" when empty), "write_text" {text} and "write_html" {html,
// altText}: HTML with its plain-text alternative. The text is offered with its line ends as
// they are, in every text form. What is written is handed to the desktop's clipboard
// manager, so it stays after the application ends.

#include "main/router.h"

namespace kimbet::desktop {

void add_clipboard_commands(main::Router& router);

}  // namespace kimbet::desktop
