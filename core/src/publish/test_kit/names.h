#pragma once
// The names of the destinations in the paste-test kit, whose texts are Traditional Chinese.

#include <string>
#include <string_view>

namespace kimbet::publish::test_kit {

// "微信公眾號" for wechat, "知乎" for zhihu, "Google Docs", "Notion", "Word・郵件" for
// word-mail; any other id as it is.
std::string destination_name(std::string_view preset_id);

}  // namespace kimbet::publish::test_kit
