#include "publish/test_kit/fixture.h"

#include <cstdint>

#include "png/png.h"

namespace kimbet::publish::test_kit {

std::string_view fixture_text() {
  return R"(---
title: Kimbet 貼上測試
---

# 一級標題 Heading 1

這是一段中英混排的文字：Kimbet 在 macOS 與 Windows 上都能用，版本 0.5.0 於 2026 年發佈。**粗體**、*斜體*、~~刪除線~~、==螢光標記==，以及行內程式碼 `npm run build`。

## 二級標題 Heading 2

### 三級標題 Heading 3

#### 四級標題 Heading 4

##### 五級標題 Heading 5

###### 六級標題 Heading 6

## 清單

- 第一項
  - 巢狀第二層
    - 巢狀第三層
- 第二項

1. 有序一
2. 有序二
   1. 有序巢狀

- [ ] 尚未完成的待辦
- [x] 已完成的待辦

## 表格

| 靠左 | 置中 | 靠右 |
|:---|:---:|---:|
| 蘋果 | 3 | 12.50 |
| 香蕉**粗** | 10 | 8.00 |

## 程式碼

```js
function greet(name) {
  return `你好，${name}！歡迎使用 Kimbet。`;
}

const longLine = "這一行故意寫得很長，用來看目的地遇到超過一百二十個字元的程式碼行時，是自動換行、出現捲軸，還是被截斷：abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij";
```

## 公式

質能等價寫成 $E = mc^2$，放在句子中間。

$$
\int_0^1 x^2 \, dx = \frac{1}{3}
$$

## 註腳與提示框

這句話的最後有一個註腳[^1]。

> [!NOTE]
> 提示框裡的文字也可以有**粗體字**，看看目的地如何呈現。

> 這是一段普通的引用，沒有任何提示框的標記。

日文標音：漢字《かんじ》を読む。

---

## 圖片

![本機圖片](matrix.png)

![網路圖片](https://upload.wikimedia.org/wikipedia/commons/4/47/PNG_transparency_demonstration_1.png)

## 連結

請到 [Kimbet 官網](https://kimbet.app/) 下載最新版本，或閱讀[往期文章](https://mp.weixin.qq.com/s/kimbet-paste-test)。

[^1]: 這是註腳的內容。
)";
}

Result<std::string> fixture_picture() {
  constexpr std::uint32_t kSide = 128;
  platform::Picture picture{kSide, kSide, std::string(std::size_t{kSide} * kSide * 4, '\0')};
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const bool diagonal = x == y || x + 1 == y || x == y + 1;
      char* pixel = picture.rgba.data() + (std::size_t{y} * kSide + x) * 4;
      pixel[0] = static_cast<char>(diagonal ? 32 : x * 2);
      pixel[1] = static_cast<char>(diagonal ? 32 : y * 2);
      pixel[2] = static_cast<char>(diagonal ? 32 : 255 - x - y / 2);
      pixel[3] = static_cast<char>(255);
    }
  }
  return png::encode(picture);
}

}  // namespace kimbet::publish::test_kit
