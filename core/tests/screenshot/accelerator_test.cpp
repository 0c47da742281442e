/*
 * Checks which shortcut texts valid_accelerator accepts: modifiers and one key joined by plus
 * signs, within a length limit.
 */
#include <string>

#include <gtest/gtest.h>

#include "screenshot/accelerator.h"

namespace kimbet::screenshot {
namespace {

TEST(ValidAccelerator, AcceptsModifiersInAnyOrderAndRepeated) {
  for (const char* text : {"Control+Alt+S", "Super+Shift+4", "Control+F12", "Alt+Space",
                           "Control+Control+S", "Shift+Control+ArrowUp", "Super+s"}) {
    EXPECT_TRUE(valid_accelerator(text)) << text;
  }
}

// Shift alone, even repeated, is not enough of a modifier, names are matched by case, and a text
// must end in a key.
TEST(ValidAccelerator, RefusesBadModifiersAndKeys) {
  for (const char* text : {"", "S", "Shift+S", "Shift+Shift+S", "Control+", "Control+Alt",
                           "control+S", "Ctrl+S", "Control+Alt+-", "Control+Alt+\xc3\xa9", "+S",
                           "Control++S", "Control+Alt+Shift", "+", "Control+S+"}) {
    EXPECT_FALSE(valid_accelerator(text)) << text;
  }
}

TEST(ValidAccelerator, LengthLimitIsSixtyFourBytes) {
  const std::string prefix = "Control+";
  // The prefix has 8 bytes, so 56 letters fill the limit; the key need not exist.
  const std::string at_limit = prefix + std::string(64 - prefix.size(), 'K');
  ASSERT_EQ(at_limit.size(), 64u);
  EXPECT_TRUE(valid_accelerator(at_limit));
  EXPECT_FALSE(valid_accelerator(at_limit + "K"));
}

}  // namespace
}  // namespace kimbet::screenshot
