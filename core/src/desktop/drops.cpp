#include "desktop/drops.h"

#include <string>
#include <vector>

namespace kimbet::desktop {
namespace {

// One view's file drag under way.
struct Drag {
  GtkWidget* view;
  DropEmit emit;
  GtkTargetList* files = gtk_target_list_new(nullptr, 0);
  bool inside = false;    // a file drag is over the view
  bool dropping = false;  // its files were dropped; their data is on the way
  bool leaving = false;   // it left, unless a drop follows at once
  bool told = false;      // the page was told of its coming in
  nlohmann::json position;

  Drag(GtkWidget* view, DropEmit emit) : view(view), emit(std::move(emit)) {
    gtk_target_list_add_uri_targets(files, 0);
  }
  ~Drag() { gtk_target_list_unref(files); }

  void reset() {
    inside = dropping = leaving = told = false;
    position = nullptr;
  }
};

void free_drag(gpointer data, GClosure*) {
  delete static_cast<Drag*>(data);
}

nlohmann::json position_of(GtkWidget* view, gint x, gint y) {
  const int scale = gtk_widget_get_scale_factor(view);
  return {{"x", x * scale}, {"y", y * scale}};
}

// The local files of a list of addresses.
nlohmann::json paths_of(GtkSelectionData* data) {
  nlohmann::json paths = nlohmann::json::array();
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.push_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

gboolean motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, Drag* drag) {
  const GdkAtom target = gtk_drag_dest_find_target(view, context, drag->files);
  if (target == GDK_NONE) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  drag->position = position_of(view, x, y);
  drag->leaving = false;
  if (!drag->inside) {
    // The paths come with the data, which the page is told of on arrival.
    drag->inside = true;
    gtk_drag_get_data(view, context, target, time);
  } else if (drag->told) {
    drag->emit("kimbet://drag-over", {{"position", drag->position}});
  }
  return TRUE;
}

gboolean left(gpointer data) {
  auto* drag = static_cast<Drag*>(data);
  GtkWidget* view = drag->view;
  if (drag->leaving) {
    if (drag->told) drag->emit("kimbet://drag-leave", nullptr);
    drag->reset();
  }
  // The view was held for this wait; letting it go may take the drag along.
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

void leave(GtkWidget* view, GdkDragContext*, guint, Drag* drag) {
  if (!drag->inside) return;
  g_signal_stop_emission_by_name(view, "drag-leave");
  // A drop is announced by a leave just before it: wait whether one follows.
  drag->leaving = true;
  g_object_ref(view);
  g_idle_add(left, drag);
}

gboolean drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, Drag* drag) {
  if (!drag->inside) return FALSE;
  const GdkAtom target = gtk_drag_dest_find_target(view, context, drag->files);
  drag->leaving = false;
  drag->dropping = true;
  drag->position = position_of(view, x, y);
  if (target == GDK_NONE) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    drag->reset();
  } else {
    gtk_drag_get_data(view, context, target, time);
  }
  return TRUE;
}

void received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
              guint time, Drag* drag) {
  if (!drag->inside) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  nlohmann::json paths = paths_of(data);
  if (drag->dropping) {
    drag->emit("kimbet://drag-drop", {{"paths", std::move(paths)}, {"position", drag->position}});
    gtk_drag_finish(context, TRUE, FALSE, time);
    drag->reset();
    return;
  }
  drag->told = true;
  drag->emit("kimbet://drag-enter", {{"paths", std::move(paths)}, {"position", drag->position}});
}

}  // namespace

void take_file_drops(GtkWidget* view, DropEmit emit) {
  auto* drag = new Drag(view, std::move(emit));
  // Every handler shares the one drag; the last to go takes it along.
  g_signal_connect(view, "drag-motion", G_CALLBACK(motion), drag);
  g_signal_connect(view, "drag-leave", G_CALLBACK(leave), drag);
  g_signal_connect(view, "drag-drop", G_CALLBACK(drop), drag);
  g_signal_connect_data(view, "drag-data-received", G_CALLBACK(received), drag, free_drag,
                        GConnectFlags(0));
}

}  // namespace kimbet::desktop
