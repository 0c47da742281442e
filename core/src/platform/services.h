#pragma once
// platform::Services: every seam between the core and the operating system, handed to the
// Engine when it is built. Each member starts as its headless stand-in, so the headless
// driver and tests replace only what they need and the desktop shell fills in its own;
// a new seam is one more member here, with its stand-in as the default.

#include <memory>

#include "platform/capture.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/default_app.h"
#include "platform/environment.h"
#include "platform/keychain.h"
#include "platform/opener.h"
#include "platform/pdf.h"
#include "platform/recent.h"
#include "platform/trash.h"
#include "platform/window_host.h"
#include "platform/window_host_fake.h"

namespace kimbet::platform {

struct Services {
  // The desktop's windows; no window exists without a desktop.
  std::shared_ptr<WindowHost> windows = std::make_shared<FakeWindowHost>();
  // The system's recent-documents list; without a desktop, nothing keeps it.
  std::shared_ptr<recent::List> recent = std::make_shared<recent::Nowhere>();
  // The Trash; the stand-in keeps nothing and only records (platform/gio/ is the real one).
  std::shared_ptr<Trash> trash = std::make_shared<FakeTrash>();
  // Wall time, and the time since start once `main` measured it.
  std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  std::shared_ptr<Environment> environment = std::make_shared<SystemEnvironment>();
  // Whether this application opens Markdown and plain-text files; the stand-in cannot tell.
  std::shared_ptr<default_app::Handler> default_app = std::make_shared<default_app::Unsupported>();
  // The file manager and the default applications for folders and links; without a
  // desktop, reveals do nothing and links cannot be opened.
  std::shared_ptr<Opener> opener = std::make_shared<NoOpener>();
  // The clipboard's pictures; without a desktop, a clipboard in memory.
  std::shared_ptr<Clipboard> clipboard = std::make_shared<MemoryClipboard>();
  // The keychain of the AI assistant's secrets; without a Secret Service, none: every
  // operation is refused and nothing is kept (platform/keychain/ is the real one).
  std::shared_ptr<Keychain> keychain = std::make_shared<RefusingKeychain>();
  // Printing to PDF files and the print dialog, and PDF previews; without a desktop,
  // refused (platform/webkit/ is the real one).
  std::shared_ptr<pdf::Native> pdf = std::make_shared<pdf::Unavailable>();
  // The backend of page pictures: refusing until the desktop installs its own.
  std::shared_ptr<capture::Capture> capture = std::make_shared<capture::Capture>();
};

}  // namespace kimbet::platform
