/*
 * Drives the image commands through the router with a stub decoder, so no real picture format is
 * involved. An image made by new or from_bytes is kept under a number, which later calls pass back
 * as rid until resources|close gives it up. Answers are compared as whole envelope texts, so the
 * order of keys counts too.
 */
#include "main/images.h"

#include <gtest/gtest.h>

#include "fake_app.h"
#include "support/pool.h"

namespace kimbet::main {
namespace {

using testing::Answer;

class ImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "decoded" bytes become a 1 x 1 image of them; anything else fails.
    add_image_commands(router, ImageDecoder{[](std::string_view bytes) -> Result<Image> {
                                              // Four bytes are exactly one RGBA pixel, so a
                                              // decoded image can be recognised later by its
                                              // bytes.
                                              if (bytes.size() != 4)
                                                return error::Error::io("not an image");
                                              return Image{1, 1, std::string(bytes)};
                                            },
                                            [](const std::string& path) -> Result<Image> {
                                              return error::Error::io("cannot read " + path);
                                            }});
  }
  std::string call(const std::string& command, std::string_view arguments) {
    Answer answer;
    router.route(Invoke{"plugin:" + command, "main", std::move(json::parse(arguments)).value(),
                        answer.resolver});
    // The text is read as soon as route returns, so this helper suits commands that settle within
    // the call. The Answer still holds its resolver here, so a dropped call would read as empty
    // text.
    return *answer.text;
  }

  testing::FakeApp app;
  support::Pool pool;
  // Built from app and pool, so it must stay declared after both: members are constructed in the
  // order they are declared.
  Router router{app, pool};
};

// Both ways of making an image draw on one counter, hence 1 and then 2. A closed number is
// forgotten: using it and closing it again give the same error.
TEST_F(ImagesTest, ImagesLiveUntilClosed) {
  EXPECT_EQ(call("image|new", R"({"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1})"), R"({"ok":1})");
  EXPECT_EQ(call("image|from_bytes", R"({"bytes":[9,9,9,255]})"), R"({"ok":2})");
  EXPECT_EQ(call("image|size", R"({"rid":1})"), R"({"ok":{"height":1,"width":2}})");
  EXPECT_EQ(call("image|rgba", R"({"rid":2})"), R"({"ok":[9,9,9,255]})");
  EXPECT_EQ(call("resources|close", R"({"rid":1})"), R"({"ok":null})");
  EXPECT_EQ(call("image|size", R"({"rid":1})"), R"({"err":"resource id 1 not found"})");
  EXPECT_EQ(call("resources|close", R"({"rid":1})"), R"({"err":"resource id 1 not found"})");
}

// The byte count must equal width x height x 4, so 3 bytes for 1 x 1 fail. A rid must be a number:
// the text "1" is not converted, and the error quotes the value as JSON, which is why a missing
// rid shows up as null.
TEST_F(ImagesTest, BadInputIsRefused) {
  struct Case {
    std::string command, arguments, answer;
  };
  const Case cases[] = {
      {"image|new", R"({"rgba":[1,2,3],"width":1,"height":1})",
       R"({"err":"invalid image: 3 bytes of RGBA for 1 x 1 pixels"})"},
      {"image|new", R"({"rgba":[256,0,0,0],"width":1,"height":1})",
       R"({"err":"invalid args `rgba` for command `plugin:image|new`: expected a list of bytes"})"},
      {"image|new", R"({"rgba":[0,0,0,0],"width":-1,"height":1})",
       R"({"err":"invalid args `width` for command `plugin:image|new`: expected a size"})"},
      {"image|from_bytes", R"({"bytes":[1,2]})", R"({"err":"not an image"})"},
      {"image|from_path", R"({"path":"/no/such.png"})", R"({"err":"cannot read /no/such.png"})"},
      {"image|from_path", R"({})",
       R"({"err":"invalid args `path` for command `plugin:image|from_path`: expected a text"})"},
      {"image|rgba", R"({"rid":"1"})", R"({"err":"resource id \"1\" not found"})"},
      {"image|size", R"({})", R"({"err":"resource id null not found"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.arguments), c.answer) << c.arguments;
}

}  // namespace
}  // namespace kimbet::main
