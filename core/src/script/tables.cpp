/*
 * Turns text literals into two lookup structures for language detection. The stop words become a
 * sorted vector plus a bit set of word shapes, so that a caller can ask may_hold first and run the
 * binary search of find only on a hit. The Han tables go from JSON through code points to one bit
 * per character.
 */
#include "script/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include <nlohmann/json.hpp>

#include "support/utf8.h"

namespace kimbet::script {
namespace {

// A list's position becomes Entry::list, so the order must match kListLanguages. Adjacent literals
// are joined, so the space ending each line keeps two words apart. Words need 1 to 9 letters,
// since may_hold refuses longer ones.
constexpr std::array<std::string_view, 8> kLists = {
    "the and of to is that it with for as are this be by at from have has not but or which they "
    "you he she we were been their would can there what when if about more these than its our who "
    "into",
    "der die das und ist nicht ein eine einer einem einen den dem mit sich auf für von zu wird "
    "werden sind war wie aber oder wenn nur noch nach bei aus dass ich wir sie er hat haben man "
    "kann über durch zum zur im auch",
    "le les des du une et est qui dans pour pas sur au aux avec ce cette ces il elle ils nous vous "
    "sont ont plus sa ses leur par être été fait comme tout aussi très était peut même lui",
    "el los las del al y un una es son con lo más pero sus ya fue ha cuando muy sin también hasta "
    "hay donde ellos ella él yo qué nosotros estos estas eso esto muchos algo nada tiene puede "
    "hace había han otros mismo",
    "os da na em uma e com não ao pelo pela isso isto ela ele eles são foi tem já quando muito seu "
    "sua pode mesmo você onde então até depois sem mas dele nas aos nós seus suas essa esse outro "
    "nem só",
    "yang dan di ini itu dengan untuk dari tidak akan pada juga ada dalam ke adalah atau kami "
    "mereka telah oleh kepada seperti lebih sangat jika saya kita anda sudah hanya belum banyak "
    "tetapi apa bagaimana",
    "bisa karena bahwa tapi saja mau harus sebuah merupakan sering cuma nggak uang tersebut",
    "boleh kerana bahawa sahaja mahu mesti iaitu manakala baharu amat hendak wang kerajaan",
};

constexpr std::string_view kHanTables = R"({
"traditional": "們個來時為說國過對學會還發開與當從實現體點經動關長機問間將處兩電總進種應東樣認頭樂書產親專業軍論聽識話讓車變網項據師藝義質無邊區門見紀報給調計類樓記錄議導傳選題轉術層單標響氣愛聲買賣華顏務員這麗歲腦飛鐵錢銀讀寫語詞請謝誰談課試該詳細紅綠藍黃鳥魚馬媽貓雞龍齊構壓權條極態戰擊參環醫藥險驗劇創屬島廣慶張彈憶懷戲擇擔擴攝敗數斷橋歡獨畢療監盡確禮穩窮競筆節簡糧紙級線練組結絕維續織聯職興舊蘭衛補裝規視覺觀設許證評貝負財貨責貴費資賽輕輸辦農運遠適遲鄉鄰釋針閱陽陰陳隊際隨雖雙難靈韓頁順須預領風飯館驚黨齡",
"simplified": "们个来时为说国过对学会还发开与当从实现体点经动关长机问间将处两电总进种应东样认头乐书产亲专业军论听识话让车变网项据师艺义质无边区门见纪报给调计类楼记录议导传选题转术层单标响气爱声买卖华颜务员这丽岁脑飞铁钱银读写语词请谢谁谈课试该详细红绿蓝黄鸟鱼马妈猫鸡龙齐构压权条极态战击参环医药险验剧创属岛广庆张弹忆怀戏择担扩摄败数断桥欢独毕疗监尽确礼稳穷竞笔节简粮纸级线练组结绝维续织联职兴旧兰卫补装规视觉观设许证评贝负财货责贵费资赛轻输办农运远适迟乡邻释针阅阳阴陈队际随虽双难灵韩页顺须预领风饭馆惊党龄"
})";

std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) out += support::utf8::next(text, at);
  return out;
}

HanTables build_han_tables() {
  // The false turns exceptions off: malformed JSON gives a discarded value, which is no object and
  // so ends in the abort below.
  const nlohmann::json tables = nlohmann::json::parse(kHanTables, nullptr, false);
  if (!tables.is_object() || !tables.contains("traditional") || !tables.contains("simplified")) {
    std::fputs("the Han tables are ours\n", stderr);
    std::abort();
  }
  return HanTables(code_points(tables.at("traditional").get<std::string>()),
                   code_points(tables.at("simplified").get<std::string>()));
}

}  // namespace

StopWords::StopWords(std::span<const std::string_view> lists) {
  for (std::size_t index = 0; index < lists.size(); ++index) {
    std::string_view list = lists[index];
    while (!list.empty()) {
      const std::size_t space = std::min(list.find(' '), list.size());
      const std::string_view word = list.substr(0, space);
      // The last word has no space after it, so both cuts are capped at the size: "der die" leaves
      // "die", then nothing.
      list.remove_prefix(std::min(space + 1, list.size()));
      const std::u32string letters = code_points(word);
      // The length is in code points, not bytes: "für" counts as 3, and callers of may_hold must
      // count alike.
      shapes_.set(bit(letters.front(), letters.back(), letters.size()));
      entries_.push_back({std::string(word), static_cast<std::uint8_t>(index)});
    }
  }
  // The binary search in find relies on this order.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.word, a.list) < std::tie(b.word, b.list);
  });
}

// Keeps the low five bits of each letter: "der" gives (4 * 32 + 18) * 9 + 2 = 1316. Letters that
// share those bits collide, which can only cause a needless search.
std::size_t StopWords::bit(char32_t first, char32_t last, std::size_t length) {
  return ((first & 31) * 32 + (last & 31)) * 9 + (length - 1);
}

bool StopWords::may_hold(char32_t first, char32_t last, std::size_t length) const {
  // The range test must come first: length 0 would wrap, and 10 would read another shape's bit or
  // pass the end of the set.
  return length >= 1 && length <= 9 && shapes_.test(bit(first, last, length));
}

std::span<const StopWords::Entry> StopWords::find(std::string_view word) const {
  struct ByWord {
    bool operator()(const Entry& a, std::string_view b) const { return a.word < b; }
    bool operator()(std::string_view a, const Entry& b) const { return a < b.word; }
  };
  // An unknown word gives an empty span. The span points into entries_, so it must not outlive
  // this object.
  const auto [from, to] = std::equal_range(entries_.begin(), entries_.end(), word, ByWord{});
  return {from, to};
}

const StopWords& stop_words() {
  static const StopWords words(kLists);
  return words;
}

HanTables::HanTables(std::u32string_view traditional, std::u32string_view simplified) {
  const auto mark = [](std::bitset<kPlane>& bits, std::u32string_view characters) {
    for (const char32_t c : characters) {
      // Checked before the set call, which would throw for a position outside the plane. Repeated
      // characters set the same bit, so the sizes count distinct ones.
      if (c >= kPlane) {
        std::fputs("the Han tables are of the Basic Multilingual Plane\n", stderr);
        std::abort();
      }
      bits.set(c);
    }
  };
  mark(traditional_, traditional);
  mark(simplified_, simplified);
}

const HanTables& han_tables() {
  static const HanTables tables = build_han_tables();
  return tables;
}

}  // namespace kimbet::script
