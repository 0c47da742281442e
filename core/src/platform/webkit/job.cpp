#include "platform/webkit/job.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/clipboard.h"
#include "platform/pdf/outline.h"
#include "png/png.h"

namespace kimbet::platform::webkit {
namespace {

// Paper in points.
constexpr double kLetterWidth = 612, kLetterHeight = 792;
constexpr double kA4Width = 595.276, kA4Height = 841.89;
// The height, in CSS pixels, of the view a page is loaded and laid out in.
constexpr double kViewHeight = 1000;
// The tallest picture one job takes, in pixels.
constexpr double kTallest = 8192.5;
// A picture job's PNG file is mostly a stretch of a page, decoded at once by the stitcher:
// no row filter is the fastest both ways, and on text on a plain ground the smallest too.
constexpr png::Filters kPictureFilters = png::Filters::None;
constexpr const char* kReady =
    "document.fonts.status==='loaded' && Array.from(document.images).every(i=>i.complete)";
// Over every page's own style: the engine's "pretty" line breaking makes a long page load
// slower than linearly and has aborted its page process while a long page was laid out
// again into sheets, so articles wrap their lines plainly (headings keep their balance).
constexpr const char* kPlainWrapping = "article{text-wrap:wrap!important}";
// Over a page to print, for the screen only, as printing lays the page out anew: the layout
// script measures nothing but the sheet it is filling, so the article's blocks are not laid
// out before it moves them into sheets, nor the sheets after the first once it has. On a
// long page each of those two layouts of the whole page took longer than the script.
constexpr const char* kOnlyTheOpenSheet =
    "@media screen{article>:not(.kimbet-sheet),article>.kimbet-sheet~.kimbet-sheet"
    "{display:none!important}}";
// The web process takes a new size of the view a moment after the toolkit gave it; this
// is how often the job looks whether it has.
constexpr guint kSizeWaitMs = 10;

double css_pixels(double points) {
  return points * 96 / 72;
}

// Device pixels of a length in CSS pixels, at least one; a length a hair over a whole
// number of pixels (from rounding) takes no pixel more.
int device_pixels(double css, double zoom) {
  return std::max(1, static_cast<int>(std::ceil(css * zoom - 1e-6)));
}

// Every job's views share one context whose website data lives in memory only, so that no
// job leaves caches or cookies behind.
WebKitWebContext* offscreen_context() {
  static WebKitWebContext* const context = webkit_web_context_new_ephemeral();
  return context;
}

// Puts the style sheet over every page the view loads, above the page's own.
void add_user_style(WebKitWebView* view, const char* sheet) {
  WebKitUserStyleSheet* style = webkit_user_style_sheet_new(
      sheet, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view),
                                              style);
  webkit_user_style_sheet_unref(style);
}

// The window a print dialog belongs to: the focused one, else any shown one.
GtkWindow* dialog_parent() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* parent = nullptr;
  for (GList* item = windows; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (GTK_IS_OFFSCREEN_WINDOW(window) || !gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    if (gtk_window_is_active(window)) {
      parent = window;
      break;
    }
    if (!parent && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) parent = window;
  }
  g_list_free(windows);
  return parent;
}

// A snapshot's premultiplied native-endian ARGB as straight RGBA, moved up by `skip` rows
// (the rows below stay transparent).
Picture straight_rgba(cairo_surface_t* surface, int skip) {
  cairo_surface_flush(surface);
  Picture picture;
  picture.width = static_cast<std::uint32_t>(cairo_image_surface_get_width(surface));
  picture.height = static_cast<std::uint32_t>(cairo_image_surface_get_height(surface));
  picture.rgba.assign(std::size_t{4} * picture.width * picture.height, '\0');
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (std::uint32_t y = static_cast<std::uint32_t>(std::max(skip, 0)); y < picture.height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    char* out = picture.rgba.data() + std::size_t{4} * picture.width * (y - skip);
    for (std::uint32_t x = 0; x < picture.width; ++x, out += 4) {
      const std::uint32_t pixel = in[x];
      const std::uint32_t alpha = pixel >> 24;
      if (alpha == 0) continue;
      const auto channel = [&](int shift) {
        const std::uint32_t value = (pixel >> shift) & 0xFF;
        return static_cast<char>((value * 255 + alpha / 2) / alpha);
      };
      out[0] = channel(16);
      out[1] = channel(8);
      out[2] = channel(0);
      out[3] = static_cast<char>(alpha);
    }
  }
  return picture;
}

enum class Kind { Pdf, Panel, Picture };

class Job;
using Step = std::function<void(Job&)>;
using Answered = std::function<void(Job&, JSCValue*)>;

// Every job from its start until it is gone, by its ticket, so that any thread can reach
// it to cancel it.
struct Registry {
  std::mutex lock;
  std::map<Ticket, std::weak_ptr<Job>> jobs;
};
Registry& registry() {
  static Registry started;
  return started;
}

class Job : public std::enable_shared_from_this<Job> {
 public:
  Job(Kind kind, Limits limits) : kind_(kind), limits_(limits) {}
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job() {
    {
      std::lock_guard held(registry().lock);
      registry().jobs.erase(ticket_);
    }
    if (cancellable_) g_object_unref(cancellable_);
    if (operation_) g_object_unref(operation_);
  }

  // Registers the job and sets it up on the main thread.
  static Ticket dispatch(std::shared_ptr<Job> job);
  // Ends the job on the main thread, unless it has finished by then.
  static void cancel(std::shared_ptr<Job> job);

  // What the entry points fill in before dispatching.
  std::string page;
  std::string destination;
  std::string layout;
  bool letter = false;
  pdf::PageOptions options;
  double margin = 0;
  PictureJob picture;
  Done finished;
  PictureDone pictured;

 private:
  // A GLib callback's own weak reference to its job: a job that has finished meanwhile is
  // not reached.
  struct Pending {
    std::weak_ptr<Job> job;
    Step step;          // what a timer runs
    Answered answered;  // where an evaluation's answer goes
    std::shared_ptr<Job> reach() const {
      std::shared_ptr<Job> held = job.lock();
      return held && !held->done_ ? held : nullptr;
    }
  };
  static void release(gpointer pending) { delete static_cast<Pending*>(pending); }
  static Ticket next_ticket() {
    static std::atomic<Ticket> last{0};
    return ++last;
  }

  static std::set<std::shared_ptr<Job>>& live() {
    static std::set<std::shared_ptr<Job>> jobs;  // the main thread's only
    return jobs;
  }

  void set_up();
  void start_timer(std::chrono::milliseconds limit);
  std::string printing_path() const { return destination + ".printing"; }
  void resize(double width, double height);
  void after(guint milliseconds, Step step);
  void evaluate(const std::string& script, Answered answered);
  void poll(int attempt);
  void ready();
  void settle(double width, double height, Step then);
  void paginate();
  void print();
  void printed();
  void measure();
  void shoot(double offset);
  void finish(std::optional<std::string_view> error);

  static void load_changed(WebKitWebView*, WebKitLoadEvent event, Job* job);
  static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, Job* job);
  static void evaluated(GObject* view, GAsyncResult* result, gpointer pending);
  static void snapshot_taken(GObject* view, GAsyncResult* result, gpointer pending);

  const Kind kind_;
  const Limits limits_;
  const Ticket ticket_ = next_ticket();
  double paper_width_ = kA4Width;
  double paper_height_ = kA4Height;
  double zoom_ = 1;
  bool done_ = false;
  bool loaded_ = false;
  bool paginated_ = false;
  bool print_failed_ = false;
  guint timer_ = 0;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  WebKitPrintOperation* operation_ = nullptr;
  std::vector<pdf::Heading> headings_;
  std::string measure_;
  int skip_ = 0;  // rows of the picture above the stretch
  std::string png_;
};

Ticket Job::dispatch(std::shared_ptr<Job> job) {
  const Ticket ticket = job->ticket_;
  {
    std::lock_guard held(registry().lock);
    registry().jobs.emplace(ticket, job);
  }
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer held) -> gboolean {
        (*static_cast<std::shared_ptr<Job>*>(held))->set_up();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Job>(std::move(job)),
      [](gpointer held) { delete static_cast<std::shared_ptr<Job>*>(held); });
  return ticket;
}

void Job::cancel(std::shared_ptr<Job> job) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer held) -> gboolean {
        Job& job = **static_cast<std::shared_ptr<Job>*>(held);
        job.finish(job.kind_ == Kind::Picture ? kPngCancelled : kPdfCancelled);
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Job>(std::move(job)),
      [](gpointer held) { delete static_cast<std::shared_ptr<Job>*>(held); });
}

void Job::set_up() {
  if (done_) return;  // cancelled before it started
  live().insert(shared_from_this());
  if (kind_ == Kind::Panel) {
    GtkPaperSize* paper = gtk_paper_size_new(nullptr);  // the desktop's default paper
    paper_width_ = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS);
    paper_height_ = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
    gtk_paper_size_free(paper);
  } else if (letter) {
    paper_width_ = kLetterWidth;
    paper_height_ = kLetterHeight;
  }

  cancellable_ = g_cancellable_new();
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", offscreen_context(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // The page's own scripts stay off; the job's evaluations still run.
  webkit_settings_set_enable_javascript_markup(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  add_user_style(view_, kPlainWrapping);
  if (kind_ != Kind::Picture) add_user_style(view_, kOnlyTheOpenSheet);
  window_ = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  if (kind_ == Kind::Picture) {
    // The picture is taken at its scale by zooming the page: CSS pixels stay as they are
    // laid out, and each is `scale` device pixels.
    zoom_ = picture.scale / std::max(1, gtk_widget_get_scale_factor(window_));
    webkit_web_view_set_zoom_level(view_, zoom_);
    resize(picture.width, kViewHeight);
  } else {
    resize(std::round(css_pixels(paper_width_)), kViewHeight);
  }
  gtk_widget_show_all(window_);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(load_failed), this);
  webkit_web_view_load_html(view_, page.c_str(), nullptr);
  std::string().swap(page);  // the view has its own copy
  start_timer(limits_.overall);
}

void Job::start_timer(std::chrono::milliseconds limit) {
  if (timer_) g_source_remove(timer_);
  timer_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()),
      [](gpointer pending) -> gboolean {
        if (auto job = static_cast<Pending*>(pending)->reach()) {
          job->timer_ = 0;
          job->finish(job->kind_ == Kind::Picture ? kPngTimeout : kPdfLayoutTimeout);
        }
        return G_SOURCE_REMOVE;
      },
      new Pending{weak_from_this(), {}, {}}, release);
}

void Job::resize(double width, double height) {
  const int columns = device_pixels(width, zoom_);
  const int rows = device_pixels(height, zoom_);
  gtk_widget_set_size_request(GTK_WIDGET(view_), columns, rows);
  gtk_window_resize(GTK_WINDOW(window_), columns, rows);
}

void Job::after(guint milliseconds, Step step) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, milliseconds,
      [](gpointer data) -> gboolean {
        const auto* pending = static_cast<Pending*>(data);
        if (auto job = pending->reach()) pending->step(*job);
        return G_SOURCE_REMOVE;
      },
      new Pending{weak_from_this(), std::move(step), {}}, release);
}

void Job::evaluate(const std::string& script, Answered answered) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, cancellable_, evaluated,
                                      new Pending{weak_from_this(), {}, std::move(answered)});
}

void Job::evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (auto job = pending->reach()) {
    if (value) {
      pending->answered(*job, value);
    } else {
      job->finish(error->message);
    }
  }
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
}

void Job::load_changed(WebKitWebView*, WebKitLoadEvent event, Job* job) {
  if (job->done_) return;
  if (event == WEBKIT_LOAD_FINISHED && !job->loaded_) {
    job->loaded_ = true;
    job->poll(0);
  } else if (event == WEBKIT_LOAD_STARTED && job->loaded_) {
    // The page went elsewhere (a refresh, say): what would be printed is no longer it.
    job->finish(job->kind_ == Kind::Picture ? kPngIncomplete : kPdfIncomplete);
  }
}

gboolean Job::load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, Job* job) {
  job->finish(error->message);
  return TRUE;
}

void Job::poll(int attempt) {
  evaluate(kReady, [attempt](Job& job, JSCValue* answer) {
    if (jsc_value_is_boolean(answer) && jsc_value_to_boolean(answer)) return job.ready();
    if (attempt < job.limits_.last_poll) {
      return job.after(static_cast<guint>(job.limits_.poll_wait.count()),
                       [attempt](Job& job) { job.poll(attempt + 1); });
    }
    job.finish(job.kind_ == Kind::Picture ? kPngTimeout : kPdfResourcesTimeout);
  });
}

void Job::ready() {
  if (kind_ == Kind::Picture) return measure();
  if (!paginated_) return paginate();
  print();
}

// Waits until the page sees the view at its new size, then goes on.
void Job::settle(double width, double height, Step then) {
  const std::string check =
      fmt::format("Math.abs(innerWidth-{:f})<1 && Math.abs(innerHeight-{:f})<1", width, height);
  evaluate(check, [width, height, then = std::move(then)](Job& job, JSCValue* sized) {
    if (jsc_value_to_boolean(sized)) return then(job);
    job.after(kSizeWaitMs, [width, height, then](Job& job) { job.settle(width, height, then); });
  });
}

void Job::paginate() {
  paginated_ = true;
  const double width = css_pixels(paper_width_ - 2 * margin);
  const double height = css_pixels(paper_height_ - 2 * margin);
  resize(width, kViewHeight);
  settle(width, kViewHeight, [width, height](Job& job) {
    const std::string call =
        fmt::format("({})({:f},{:f},{{pageNumbers:{},breakBeforeH1:{}}})", job.layout, width,
                    height, job.options.page_numbers, job.options.break_before_h1);
    job.evaluate(call, [](Job& job, JSCValue* answer) {
      if (job.options.bookmarks && jsc_value_is_object(answer)) {
        char* text = jsc_value_to_json(answer, 0);
        if (text) job.headings_ = pdf::read_headings(text);
        g_free(text);
      }
      job.poll(0);
    });
  });
}

void Job::print() {
  const std::shared_ptr<Job> self = shared_from_this();  // through the dialog's own loop
  // A print dialog waits for the writer, for as long as they take.
  if (kind_ == Kind::Panel) {
    if (timer_) g_source_remove(std::exchange(timer_, 0));
  } else {
    start_timer(limits_.printing);
  }

  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* paper =
      gtk_paper_size_new_custom("kimbet", "Kimbet", paper_width_, paper_height_, GTK_UNIT_POINTS);
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup, margin, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup, margin, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup, margin, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup, margin, GTK_UNIT_POINTS);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
  if (kind_ == Kind::Pdf) {
    // The toolkit's own printer that writes files, by the name it gives it.
    gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    gchar* uri = g_filename_to_uri(printing_path().c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    g_free(uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  }
  operation_ = webkit_print_operation_new(view_);
  webkit_print_operation_set_page_setup(operation_, setup);
  webkit_print_operation_set_print_settings(operation_, settings);
  g_object_unref(setup);
  g_object_unref(settings);

  const auto connect = [&](const char* signal, GCallback handler) {
    g_signal_connect_data(
        operation_, signal, handler, new Pending{weak_from_this(), {}, {}},
        [](gpointer data, GClosure*) { release(data); }, GConnectFlags(0));
  };
  connect("failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
            if (auto job = static_cast<Pending*>(data)->reach()) job->print_failed_ = true;
          }));
  connect("finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
            if (auto job = static_cast<Pending*>(data)->reach()) job->printed();
          }));
  if (kind_ == Kind::Panel) {
    const WebKitPrintOperationResponse response =
        webkit_print_operation_run_dialog(operation_, dialog_parent());
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) finish(std::nullopt);
  } else {
    webkit_print_operation_print(operation_);
  }
}

void Job::printed() {
  if (kind_ == Kind::Panel) return finish(std::nullopt);  // the writer's own printing
  if (print_failed_) return finish(kPdfIncomplete);
  // Without its outline the printed file is still what was asked for.
  if (!headings_.empty()) pdf::add_outline(printing_path(), headings_, margin);
  std::error_code failed;
  std::filesystem::rename(printing_path(), destination, failed);
  finish(failed ? std::optional(kPdfIncomplete) : std::nullopt);
}

void Job::measure() {
  evaluate(picture.measure, [](Job& job, JSCValue* answer) {
    if (!jsc_value_is_string(answer)) return job.finish(kPngIncomplete);
    char* text = jsc_value_to_string(answer);
    job.measure_ = text;
    g_free(text);
    const nlohmann::json measured = nlohmann::json::parse(job.measure_, nullptr, false);
    if (!measured.is_object()) return job.finish(kPngIncomplete);
    const nlohmann::json height = measured.value("height", nlohmann::json());
    const double whole = std::max(1.0, std::ceil(height.is_number() ? height.get<double>() : 0));
    const PictureJob& picture = job.picture;
    double top = 0;
    double stretch = whole;
    if (picture.clip_height >= 0) {
      top = std::min(picture.clip_top, whole - 1);
      stretch = std::min(picture.clip_height, whole - top);
    }
    stretch = std::max(stretch, 1.0);
    if (stretch * picture.scale > kTallest) return job.finish(kPngTooTall);
    job.resize(picture.width, stretch);
    job.settle(picture.width, stretch, [top](Job& job) {
      job.evaluate(fmt::format("scrollTo(0,{:f});scrollY", top),
                   [top](Job& job, JSCValue* at) { job.shoot(top - jsc_value_to_double(at)); });
    });
  });
}

// Takes the view's picture; `offset` is how far short of the stretch's top the page could
// scroll, in CSS pixels.
void Job::shoot(double offset) {
  skip_ = static_cast<int>(std::round(std::max(offset, 0.0) * picture.scale));
  webkit_web_view_get_snapshot(view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               cancellable_, snapshot_taken, new Pending{weak_from_this(), {}, {}});
}

void Job::snapshot_taken(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (auto job = pending->reach()) {
    if (!surface) {
      job->finish(error ? std::string_view(error->message) : kPngIncomplete);
    } else if (auto png = png::encode(straight_rgba(surface, job->skip_), kPictureFilters);
               png.ok()) {
      job->png_ = std::move(png).value();
      job->finish(std::nullopt);
    } else {
      job->finish(png.error().text());
    }
  }
  if (surface) cairo_surface_destroy(surface);
  if (error) g_error_free(error);
}

void Job::finish(std::optional<std::string_view> error) {
  if (done_) return;
  done_ = true;
  const std::shared_ptr<Job> self = shared_from_this();
  if (timer_) g_source_remove(std::exchange(timer_, 0));
  if (cancellable_) g_cancellable_cancel(cancellable_);
  if (view_) {
    webkit_web_view_stop_loading(view_);
    g_signal_handlers_disconnect_by_data(view_, this);
  }
  if (window_) gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
  if (kind_ == Kind::Pdf && error) {
    std::error_code ignored;
    std::filesystem::remove(printing_path(), ignored);
  }
  if (kind_ == Kind::Picture) {
    Taken taken;
    if (error) {
      taken.error = std::string(*error);
    } else {
      taken.png = std::move(png_);
      taken.measure = std::move(measure_);
    }
    pictured(std::move(taken));
  } else {
    finished(error);
  }
  live().erase(self);
}

}  // namespace

Ticket print_pdf(PdfJob job, Done done, Limits limits) {
  auto made = std::make_shared<Job>(Kind::Pdf, limits);
  made->page = std::move(job.page);
  std::error_code ignored;
  made->destination = std::filesystem::absolute(job.destination, ignored).string();
  made->layout = std::move(job.layout);
  made->letter = job.letter;
  made->options = job.options;
  made->margin = job.margin;
  made->finished = std::move(done);
  return Job::dispatch(std::move(made));
}

Ticket print_panel(PanelJob job, Done done, Limits limits) {
  auto made = std::make_shared<Job>(Kind::Panel, limits);
  made->page = std::move(job.page);
  made->layout = std::move(job.layout);
  made->margin = job.margin;
  made->finished = std::move(done);
  return Job::dispatch(std::move(made));
}

Ticket capture_png(PictureJob job, PictureDone done, Limits limits) {
  auto made = std::make_shared<Job>(Kind::Picture, limits);
  made->page = std::move(job.page);  // the job's page, whichever kind it is
  job.width = std::max(job.width, 1.0);
  job.scale = std::max(job.scale, 0.25);
  job.clip_top = std::max(job.clip_top, 0.0);
  made->picture = std::move(job);
  made->pictured = std::move(done);
  return Job::dispatch(std::move(made));
}

void cancel(Ticket ticket) {
  std::shared_ptr<Job> job;
  {
    std::lock_guard held(registry().lock);
    if (const auto found = registry().jobs.find(ticket); found != registry().jobs.end())
      job = found->second.lock();
  }
  if (job) Job::cancel(std::move(job));
}

bool on_main_thread() {
  return g_main_context_is_owner(g_main_context_default());
}

Running::Call::Call(Running& running) : running_(running) {
  std::lock_guard held(running_.lock_);
  running_.calls_.insert(this);
}

Running::Call::~Call() {
  std::lock_guard held(running_.lock_);
  running_.calls_.erase(this);
}

void Running::Call::started(Ticket ticket) {
  std::lock_guard held(running_.lock_);
  ticket_ = ticket;
  if (cancelled_) webkit::cancel(ticket);
}

void Running::Call::cancel() {
  std::lock_guard held(running_.lock_);
  cancel_held();
}

void Running::Call::cancel_held() {
  cancelled_ = true;
  if (ticket_) webkit::cancel(*ticket_);
}

void Running::cancel_all() {
  std::lock_guard held(lock_);
  for (Call* call : calls_) call->cancel_held();
}

}  // namespace kimbet::platform::webkit
