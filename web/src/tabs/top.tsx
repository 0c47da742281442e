// The tabs' part of the top bar: the window's title for assistive technology (the active
// document's name as its tab shows it) and the tab strip.
import { shownActive } from "../stores/shown-tabs";
import { TabStrip } from "./strip";

export function TabsTop() {
  return (
    <>
      <h1 class="kb-hidden-title">{shownActive.value?.label.name ?? "Kimbet"}</h1>
      <TabStrip />
    </>
  );
}
