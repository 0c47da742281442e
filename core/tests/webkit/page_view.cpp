/*
 * Loads HTML into a WebKitGTK view inside an offscreen window and evaluates scripts there. The
 * constructor and evaluate_text turn asynchronous calls into blocking ones: each starts its
 * operation, then turns the main loop until a callback sets a flag on its own stack.
 */
#include "webkit/page_view.h"

#include "webkit/main_loop.h"

namespace kimbet::tests {

PageView::PageView(const std::string& html) {
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
  // This stops scripts in the markup only; those passed to evaluate_text still run.
  webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(view_), FALSE);
  window_ = gtk_offscreen_window_new();
  gtk_widget_set_size_request(GTK_WIDGET(view_), 800, 1000);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window_);
  bool loaded = false;
  const gulong handler = g_signal_connect(
      view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, bool* done) {
        if (event == WEBKIT_LOAD_FINISHED) *done = true;
      }),
      &loaded);
  webkit_web_view_load_html(view_, html.c_str(), nullptr);
  run_main_loop_until([&] { return loaded; });
  // The handler holds the address of the local flag, so it must go before the constructor returns,
  // or a later load would write to a dead stack slot.
  g_signal_handler_disconnect(view_, handler);
}

PageView::~PageView() {
  gtk_widget_destroy(window_);
}

std::string PageView::evaluate_text(const std::string& script) {
  struct Answer {
    WebKitWebView* view;
    bool done = false;
    std::string text;
  } answer{view_, false, {}};
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(answer->view, result, &error);
        if (value) {
          char* json = jsc_value_to_json(value, 0);
          answer->text = json ? json : "null";
          g_free(json);
          g_object_unref(value);
        } else {
          // Dumped as a JSON string, so evaluate parses the answer of a failed script like that of
          // any other.
          answer->text = nlohmann::json(error->message).dump();
          g_error_free(error);
        }
        answer->done = true;
      },
      &answer);
  run_main_loop_until([&] { return answer.done; });
  return answer.text;
}

}  // namespace kimbet::tests
