#include "desktop/rendering.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace kimbet::desktop {
namespace {

// The virtual display the tests run on has no graphics device: its GL is the processor's.
TEST(Rendering, TheVirtualDisplaysGlIsSoftware) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  EXPECT_TRUE(software_gl(gdk_display_get_default()));
}

TEST(Rendering, NoDisplayIsNotSoftware) {
  EXPECT_FALSE(software_gl(nullptr));
}

}  // namespace
}  // namespace kimbet::desktop
