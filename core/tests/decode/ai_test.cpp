/*
 * Checks how the AI requests are decoded from JSON: settings, the proxy password, actions and
 * jobs. Each case pairs a request text with its outcome, which is either the full request written
 * out again with defaults filled in, or "refused:" and the exact reason. Expected texts start from
 * a base with every default, in which `with` swaps single pieces, so a case shows only what
 * differs. Requests and the structures inside them may be written as objects or as arrays in field
 * order, and both forms are covered. A changed default, field order or message wording shows up
 * here.
 */
#include "cases.h"

namespace kimbet::commands {
namespace {

// The settings that an empty config decodes to. The fields stand in the order used by the array
// form, so a new field or default has to be entered here at the right place.
const std::string kDefaultConfig =
    R"({"enabled":false,"provider":"openai","model":"","customBaseUrl":"","showAuthorship":true,)"
    R"("proxy":{"mode":"system","scheme":"http","host":"","port":0,"username":""},"barLimit":4})";

TEST(AiRequests, Configuration) {
  // The config is complete but the outer object is left open, so that each case can add its own
  // key and the closing brace.
  const std::string configured = R"({"type":"configureAi","config":)" + kDefaultConfig;
  // A missing key and a null key both give null, while an empty key stays "", so the two remain
  // distinct. The array form is stricter: ["configureAi",{}] is refused for its missing second
  // element, though the object form may leave the key out. Inside the config, {} and [] both mean
  // all defaults, but null is refused. A short array fills fields from the front: [true,"qwen"]
  // sets enabled and provider. Eight elements are refused because the config has seven fields. The
  // scheme may be given by its index, so 2 is "socks5" and 3 is out of range.
  expect_cases({
      {R"({"type":"configureAi","config":{}})", configured + R"(,"key":null})"},
      {R"({"type":"configureAi","config":{},"key":null})", configured + R"(,"key":null})"},
      {R"({"type":"configureAi","config":{},"key":""})", configured + R"(,"key":""})"},
      {R"({"type":"configureAi","config":[],"key":" sk-1 "})", configured + R"(,"key":" sk-1 "})"},
      {R"(["configureAi",{}])",
       "refused: invalid length 1, expected struct variant Request::ConfigureAi with 2 elements"},
      {R"(["configureAi",{},null])", configured + R"(,"key":null})"},
      {R"({"type":"configureAi"})", "refused: missing field `config`"},
      {R"({"type":"configureAi","config":null})",
       "refused: invalid type: unit value, expected struct Config"},
      {R"({"type":"configureAi","config":{"provider":"custom","model":"m","note":1,"barLimit":8}})",
       with(with(with(configured, R"("openai")", R"("custom")"), R"("model":"")", R"("model":"m")"),
            R"("barLimit":4)", R"("barLimit":8)") +
           R"(,"key":null})"},
      {R"({"type":"configureAi","config":[true,"qwen"]})",
       with(with(configured, R"("enabled":false)", R"("enabled":true)"), R"("openai")",
            R"("qwen")") +
           R"(,"key":null})"},
      {R"({"type":"configureAi","config":[false,"a","","",true,{},4,1]})",
       "refused: invalid length 8, expected 7 elements in sequence"},
      {R"({"type":"configureAi","config":{"barLimit":256}})",
       "refused: invalid value: integer `256`, expected u8"},
      {R"({"type":"configureAi","config":{"enabled":"yes"}})",
       R"(refused: invalid type: string "yes", expected a boolean)"},
      {R"({"type":"configureAi","config":{"proxy":{"mode":"custom","scheme":2,"host":"h","port":1080}}})",
       with(configured, R"("mode":"system","scheme":"http","host":"","port":0)",
            R"("mode":"custom","scheme":"socks5","host":"h","port":1080)") +
           R"(,"key":null})"},
      {R"({"type":"configureAi","config":{"proxy":["none"]}})",
       with(configured, R"("mode":"system")", R"("mode":"none")") + R"(,"key":null})"},
      {R"({"type":"configureAi","config":{"proxy":{"mode":"Custom"}}})",
       "refused: unknown variant `Custom`, expected one of `system`, `none`, `custom`"},
      {R"({"type":"configureAi","config":{"proxy":{"scheme":3}}})",
       "refused: invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {R"({"type":"configureAi","config":{"proxy":{"port":65536}}})",
       "refused: invalid value: integer `65536`, expected u16"},
      {R"({"type":"configureAi","config":{"proxy":5}})",
       "refused: invalid type: integer `5`, expected struct Proxy"},
      {R"({"type":"aiProxyPassword","password":""})",
       R"({"type":"aiProxyPassword","password":""})"},
      {R"({"type":"aiProxyPassword","password":null})",
       "refused: invalid type: unit value, expected a string"},
      {R"({"type":"aiProxyPassword"})", "refused: missing field `password`"},
  });
}

TEST(AiRequests, Actions) {
  // Stops before the list, so each case supplies the list and the closing brace.
  const std::string actions = R"({"type":"configureAiActions","actions":)";
  // What an action with only an id decodes to: builtin becomes false, and the other fields are
  // written as null, not left out.
  const std::string bare =
      R"({"id":"a","builtin":false,"name":null,"icon":null,"prompt":null,"model":null,)"
      R"("output":null,"showInBar":null,"order":null})";
  // The output may be "show", {"show":null} or {"show":{}}, and all three are written back as
  // "show". Only the id is required, so ["a"] is a whole action while [] is refused. Leaving
  // builtin out means false, but an explicit null is refused. Unknown fields such as "note" are
  // dropped. The order may be negative but not a fraction, and a model needs both of its parts.
  expect_cases({
      {actions + "[]}", actions + "[]}"},
      {actions + R"([{"id":"a"}]})", actions + "[" + bare + "]}"},
      {actions + R"([["a"]]})", actions + "[" + bare + "]}"},
      {actions + R"([{"id":"a","note":"x","order":-3}]})",
       actions + "[" + with(bare, R"("order":null)", R"("order":-3)") + "]}"},
      {actions +
           R"([{"id":"a","output":"show"},{"id":"b","output":{"show":null}},{"id":"c","output":{"show":{}}}]})",
       actions + "[" + with(bare, R"("output":null)", R"("output":"show")") + "," +
           with(with(bare, R"("output":null)", R"("output":"show")"), R"("id":"a")",
                R"("id":"b")") +
           "," +
           with(with(bare, R"("output":null)", R"("output":"show")"), R"("id":"a")",
                R"("id":"c")") +
           "]}"},
      {actions +
           R"([{"id":"a","builtin":true,"name":"N","icon":"i","prompt":"p {text}","model":{"provider":"qwen","model":"q"},"output":"replace","showInBar":false,"order":2}]})",
       actions +
           R"([{"id":"a","builtin":true,"name":"N","icon":"i","prompt":"p {text}","model":{"provider":"qwen","model":"q"},"output":"replace","showInBar":false,"order":2}]})"},
      {actions + R"([{"id":"a","output":"Show"}]})",
       "refused: unknown variant `Show`, expected `replace` or `show`"},
      {actions + R"([{"id":"a","output":{}}]})",
       "refused: invalid value: map, expected map with a single key"},
      {actions + R"([{"id":"a","output":1}]})",
       "refused: invalid type: integer `1`, expected string or map"},
      {actions + R"([{"id":"a","builtin":null}]})",
       "refused: invalid type: unit value, expected a boolean"},
      {actions + R"([{"id":"a","order":1.5}]})",
       "refused: invalid type: floating point `1.5`, expected i64"},
      {actions + R"([{"id":"a","model":{"provider":"p"}}]})", "refused: missing field `model`"},
      {actions + R"([{"id":"a","model":["p"]}]})",
       "refused: invalid length 1, expected struct ModelChoice with 2 elements"},
      {actions + R"([{"builtin":true}]})", "refused: missing field `id`"},
      {actions + R"([[]]})", "refused: invalid length 0, expected struct Action with 9 elements"},
      {actions + R"([7]})", "refused: invalid type: integer `7`, expected struct Action"},
      {actions + "null}", "refused: invalid type: unit value, expected a sequence"},
  });
}

TEST(AiRequests, Jobs) {
  const std::string start = R"({"type":"startAi","input":)";
  // The complete job input, with model and action as null when the request leaves them out.
  const std::string input =
      R"({"id":"d","revision":2,"text":"t","instruction":"i","model":null,"action":null})";
  // Only the first four fields are required: ["d",2,"t","i"] is accepted, while three elements are
  // refused because the instruction is missing, even though the message speaks of all six. The
  // request's own array has no such leeway: ["aiUpdate","j"] fails without its offset. Revision
  // and offset are unsigned, so 0 is a valid offset and -1 is refused for both.
  expect_cases({
      {start + R"({"id":"d","revision":2,"text":"t","instruction":"i","model":null}})",
       start + input + "}"},
      {start + R"(["d",2,"t","i"]})", start + input + "}"},
      {start + R"(["d",2,"t","i",["p","m"],"a"]})",
       start +
           with(with(input, R"("model":null)", R"("model":{"provider":"p","model":"m"})"),
                R"("action":null)", R"("action":"a")") +
           "}"},
      {start + R"(["d",2,"t"]})",
       "refused: invalid length 3, expected struct Input with 6 elements"},
      {start + R"({"id":"d","revision":-1,"text":"t","instruction":"i"}})",
       "refused: invalid value: integer `-1`, expected u64"},
      {start + R"({"id":"d","revision":1,"text":"t"}})", "refused: missing field `instruction`"},
      {start + R"("go"})", R"(refused: invalid type: string "go", expected struct Input)"},
      {R"({"type":"aiUpdate","id":"j","offset":0})", R"({"type":"aiUpdate","id":"j","offset":0})"},
      {R"({"type":"aiUpdate","id":"j","offset":-1})",
       "refused: invalid value: integer `-1`, expected usize"},
      {R"({"type":"aiUpdate","offset":0})", "refused: missing field `id`"},
      {R"(["aiUpdate","j"])",
       "refused: invalid length 1, expected struct variant Request::AiUpdate with 2 elements"},
      {R"(["cancelAi","j"])", R"({"type":"cancelAi","id":"j"})"},
      {R"(["releaseAi"])",
       "refused: invalid length 0, expected struct variant Request::ReleaseAi with 1 element"},
  });
}

}  // namespace
}  // namespace kimbet::commands
