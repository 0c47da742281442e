#pragma once
// One page in a web view that is never shown, with the page's own scripts off, and the
// scripts the suites run in it to read it back.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include <nlohmann/json.hpp>

namespace kimbet::tests {

class PageView {
 public:
  // Loads the HTML and returns once it has finished loading.
  explicit PageView(const std::string& html);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // The JSON text of the script's completion value, or its error's text as a JSON string.
  std::string evaluate_text(const std::string& script);
  nlohmann::json evaluate(const std::string& script) {
    return nlohmann::json::parse(evaluate_text(script));
  }

 private:
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

}  // namespace kimbet::tests
