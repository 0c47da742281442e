/*
 * Ties each capture record to its JSON form. A table pairs every listed member with a JSON name
 * and the form its value takes, and the shapes at the end join each table to a type label. Records
 * that hold other records reach them through the shapes declared in the header, so a change to the
 * monitor table also changes what a summary writes.
 */
#include "screenshot/shapes.h"

namespace kimbet::screenshot {
namespace {

using namespace json;
using Names = Named<Permission, kPermissionNames>;

constexpr Field kMonitorFields[] = {
    field<&Monitor::height, Float>("height"),
    field<&Monitor::id, U32>("id"),
    field<&Monitor::primary, Boolean>("primary"),
    field<&Monitor::scale, Float>("scale"),
    field<&Monitor::units, Float>("units"),
    field<&Monitor::width, Float>("width"),
    field<&Monitor::x, Float>("x"),
    field<&Monitor::y, Float>("y"),
};

constexpr Field kSummaryFields[] = {
    field<&Summary::generation, U64>("generation"),
    field<&Summary::monitors, List<Nested<Monitor, kMonitorShape>>>("monitors"),
    field<&Summary::permission, Names>("permission"),
};

constexpr Field kLocalWindowFields[] = {
    field<&LocalWindow::app, String>("app"),     field<&LocalWindow::height, Float>("height"),
    field<&LocalWindow::title, String>("title"), field<&LocalWindow::width, Float>("width"),
    field<&LocalWindow::x, Float>("x"),          field<&LocalWindow::y, Float>("y"),
};

// `C` is the form of the value inside the optional member, so callers name String or U32 and the
// Optional wrapper is added here.
template <auto member, class C>
constexpr Field when_given(std::string_view name) {
  return field<member, Optional<C>>(name, Presence::Optional, Written::UnlessEmpty);
}

// The order goes by JSON name, not by member name: "permission" stands before "pixelHeight"
// because "e" sorts before "i".
constexpr Field kDescriptionFields[] = {
    when_given<&Description::frame, String>("frame"),
    field<&Description::generation, U64>("generation"),
    when_given<&Description::height, Float>("height"),
    field<&Description::insert, Boolean>("insert"),
    field<&Description::permission, Names>("permission"),
    when_given<&Description::pixel_height, U32>("pixelHeight"),
    when_given<&Description::pixel_width, U32>("pixelWidth"),
    when_given<&Description::scale, Float>("scale"),
    when_given<&Description::width, Float>("width"),
    when_given<&Description::windows, List<Nested<LocalWindow, kLocalWindowShape>>>("windows"),
};

// "path" has two optional layers: the outer one decides whether the member is written at all, the
// inner one may make it null. A clipboard outcome leaves the outer one empty, a completed save
// fills it.
constexpr Field kOutcomeFields[] = {
    field<&Outcome::failed, Boolean>("failed", Presence::Defaulted, Written::UnlessEmpty),
    field<&Outcome::output, Named<Output, kOutputNames>>("output"),
    when_given<&Outcome::path, Optional<Path>>("path"),
    when_given<&Outcome::window, String>("window"),
};

// The pictures are already base64 text when they get here; take() encodes them.
constexpr Field kTakenFields[] = {
    field<&Taken::failures, List<ErrorValue>>("failures"),
    field<&Taken::pictures, List<String>>("pictures"),
};

constexpr Field kRegistrationFields[] = {field<&Registration::registered, Boolean>("registered")};

}  // namespace

// These constants are visible to other sources only because the header declares them extern first;
// a namespace-level const is otherwise local to its source.
const Shape kMonitorShape = {"struct Monitor", kMonitorFields};
const Shape kSummaryShape = {"struct ScreenshotSummary", kSummaryFields};
const Shape kLocalWindowShape = {"struct LocalWindow", kLocalWindowFields};
const Shape kDescriptionShape = {"struct ScreenshotDescription", kDescriptionFields};
const Shape kOutcomeShape = {"struct ScreenshotOutcome", kOutcomeFields};
const Shape kTakenShape = {"struct ScreenshotTaken", kTakenFields};
const Shape kRegistrationShape = {"struct ScreenshotRegistration", kRegistrationFields};

}  // namespace kimbet::screenshot
