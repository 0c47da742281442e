/*
 * Builds the state from the subclass's hooks; both claims end in status(), so the caller gets the
 * flags as they stand right after the claim.
 */
#include "platform/default_app.h"

namespace kimbet::platform::default_app {

State Handler::status() {
  const Answer markdown = answer(Types::Markdown);
  if (markdown == Answer::Unsupported) return {};
  return State{.supported = true,
               .is_default = markdown == Answer::Default,
               .text_default = answer(Types::Text) == Answer::Default,
               .refused = refused()};
}

State Handler::make_default() {
  // The result is not used: a refusal reaches the caller through refused().
  claim(Types::Markdown);
  return status();
}

State Handler::make_text_default() {
  claim(Types::Text);
  return status();
}

}  // namespace kimbet::platform::default_app
