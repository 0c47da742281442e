/*
 * Sends one HTTP request at a time through libcurl and hands the answer to a receiver piece by
 * piece. `client` settles the route and fixes the options that hold for the handle's life;
 * `exchange` adds the request and drives the handle through a multi handle, so that cancelling and
 * the read limit can be looked at between short waits. Inside curl's callbacks the shared
 * `Exchange` record passes on the status before the first piece and notes when the receiver wants
 * no more. That note later tells a wanted stop from a failed transfer.
 */
#include "ai/client.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/keychain.h"

namespace kimbet::ai::proxy {
namespace {

using Clock = std::chrono::steady_clock;

// The longest a wait for the network lasts before the deadlines are looked at again.
constexpr int kPollMs = 250;

error::Error refused_proxy() {
  return messages::Message("backend.invalid").label("subject", "ui.proxy");
}

// The header lines may hold an API key: their bytes are zeroed before they are freed.
struct SlistFree {
  void operator()(curl_slist* list) const {
    for (curl_slist* line = list; line != nullptr; line = line->next)
      ::explicit_bzero(line->data, std::strlen(line->data));
    curl_slist_free_all(list);
  }
};
struct MultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// What one exchange keeps while curl calls back into it.
struct Exchange {
  CURL* curl;
  const Receiver& receiver;
  bool told_head = false;
  bool stopped = false;
  Clock::time_point last_read = Clock::now();

  // Tells the receiver the status once; false when it wants no more.
  bool head() {
    // A later call repeats the first answer: `take` asks before each piece, and a successful end
    // asks again, which covers answers without a body.
    if (told_head) return !stopped;
    told_head = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    stopped = receiver.head(static_cast<std::uint16_t>(status)) == Flow::Stop;
    return !stopped;
  }
};

std::size_t take(char* data, std::size_t size, std::size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  exchange.last_read = Clock::now();
  // Returning less than was offered makes curl end the transfer with a write error; `stopped` then
  // marks it as wanted.
  if (!exchange.head()) return 0;
  if (exchange.receiver.piece({data, size * count}) == Flow::Stop) {
    exchange.stopped = true;
    return 0;
  }
  return size * count;
}

// Header lines are not read, but their arrival counts as activity for the read limit.
std::size_t header_seen(char*, std::size_t size, std::size_t count, void* context) {
  static_cast<Exchange*>(context)->last_read = Clock::now();
  return size * count;
}

// A proxy that refused its handshake or the tunnel (407 included) is a connection that
// could not be made.
Ended::Kind failure_kind(CURL* curl, CURLcode code) {
  long tunnel_status = 0;
  curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &tunnel_status);
  if (tunnel_status >= 300) return Ended::Kind::NoConnection;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return Ended::Kind::TimedOut;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return Ended::Kind::NoConnection;
    default:
      return Ended::Kind::Broken;
  }
}

}  // namespace

// Lives on the heap because curl keeps the address of `description`; moving a Client moves only
// the pointer, so that address stays valid.
struct Client::State {
  CURL* curl = nullptr;
  std::optional<milliseconds> read;
  char description[CURL_ERROR_SIZE] = {};

  ~State() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

Client::Client(std::unique_ptr<State> state) : state_(std::move(state)) {}
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

Route route(const Proxy& proxy, const support::Url& target) {
  // Loopback comes first, so a local server is reached directly even when a custom proxy is set.
  if (is_loopback(target) || proxy.mode == Mode::None) return Route::Direct;
  return proxy.mode == Mode::System ? Route::System : Route::Custom;
}

Result<Client> client(const Proxy& proxy, std::optional<std::string_view> password,
                      const support::Url& target, const Timeouts& timeouts) {
  static std::once_flag initialized;
  std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const Route way = route(proxy, target);
  std::optional<support::Url> proxy_url;
  if (way == Route::Custom) proxy_url = KIMBET_TRY(proxy.url());

  auto state = std::make_unique<Client::State>();
  state->curl = curl_easy_init();
  if (state->curl == nullptr) return messages::Message("backend.aiConnect");
  CURL* curl = state->curl;
  // curl is not told of this limit; the loop in `exchange` measures the silence itself.
  state->read = timeouts.read;
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, state->description);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back as its own status, and the request's headers are not sent on to another
  // host.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for its timeouts, which do not mix with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // A transfer's connection is its own: nothing is shared or reused between requests.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  if (way == Route::Direct) {
    // An empty string also overrides the proxy environment variables; Route::System sets nothing,
    // so curl reads them.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
  } else if (way == Route::Custom) {
    const std::string text = proxy_url->text();
    if (curl_easy_setopt(curl, CURLOPT_PROXY, text.c_str()) != CURLE_OK) return refused_proxy();
    // Overrides the environment's list of hosts exempt from the proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    if (!proxy.username.empty()) {
      const platform::Secret secret(password.value_or(""));
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.username.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, secret.view().data());
    }
  }
  return Client(std::move(state));
}

Ended Client::exchange(const providers::Request& request, const Receiver& receiver,
                       Signal* cancel) {
  CURL* curl = state_->curl;
  state_->description[0] = '\0';
  const std::string url = request.url.text();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  std::unique_ptr<curl_slist, SlistFree> headers;
  auto add = [&headers](const char* line) {
    headers.reset(curl_slist_append(headers.release(), line));
  };
  for (const providers::Header& header : request.headers)
    add(platform::Secret(header.name + ": " + header.value).view().data());
  // A header without a value removes curl's own, so a large POST does not wait for a 100 Continue
  // answer.
  add("Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == "POST") {
    // curl keeps this pointer without copying, so the body must stay unchanged until the transfer
    // ends; the explicit size permits zero bytes in it.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  Exchange exchange{curl, receiver};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, header_seen);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);

  std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
  curl_multi_add_handle(multi.get(), curl);
  if (cancel != nullptr) cancel->attach(multi.get());
  std::optional<Ended> ended;
  while (!ended) {
    if (cancel != nullptr && cancel->raised()) {
      ended = Ended{Ended::Kind::Cancelled, ""};
      break;
    }
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const CURLcode code = message->data.result;
      if (code == CURLE_OK) {
        ended =
            exchange.head() ? Ended{Ended::Kind::Complete, ""} : Ended{Ended::Kind::Stopped, ""};
      } else if (exchange.stopped) {
        ended = Ended{Ended::Kind::Stopped, ""};
      } else {
        const std::string detail =
            state_->description[0] != '\0' ? state_->description : curl_easy_strerror(code);
        ended = Ended{failure_kind(curl, code), detail};
      }
    }
    if (ended || running == 0) break;
    // Silence is counted from the start of the exchange, connecting included. With a 30 s limit it
    // is noticed at about 30.25 s, as each wait lasts at most 250 ms.
    if (state_->read && Clock::now() - exchange.last_read > *state_->read) {
      ended = Ended{Ended::Kind::TimedOut, "no data within the read limit"};
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
  }
  if (cancel != nullptr) cancel->detach();
  curl_multi_remove_handle(multi.get(), curl);
  // The list is freed on return, so the handle must not keep pointing at it.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  return ended.value_or(Ended{Ended::Kind::Broken, "the transfer stopped"});
}

}  // namespace kimbet::ai::proxy
