// The writer's menu over the text of either view, opened by a right-click or the menu key:
// cut, copy, paste and select all, the inline formats over a selection, the link command,
// a link's opening where the click met one, and the table's rows and columns in a table.
// Each item runs the window's command of the same name, once the text has the focus back.
import { signal } from "@preact/signals";
import { type MenuItem, Menu } from "../../components/menu";
import { t } from "../../i18n";
import { command } from "../../shell/commands";
import { openLink } from "../../stores/links";

/** What the menu needs of the text it was opened over. */
export interface TextPlace {
  x: number;
  y: number;
  /** Whether some text is selected. */
  selected: boolean;
  editable: boolean;
  /** The address of the link the click met, if any. */
  link: string | null;
  /** Gives the text the focus back. */
  focus(): void;
}

const shown = signal<TextPlace | null>(null);

/** Opens the menu over the text at `place`. */
export function showTextMenu(place: TextPlace): void {
  shown.value = place;
}

const INLINE = ["format.bold", "format.italic", "format.code", "format.strike", "format.highlight"];
const TABLE = [
  "format.tableRowAbove",
  "format.tableRowBelow",
  "format.tableRowRemove",
  "format.tableColumnLeft",
  "format.tableColumnRight",
  "format.tableColumnRemove",
];

// The item of the window's command `id`, greyed where it does not apply or `off`; none for an unknown command.
function commandItem(id: string, off = false): MenuItem[] {
  const found = command(id);
  if (!found) return [];
  return [{ label: t(found.titleKey), run: () => void found.run(), disabled: off || !(found.enabled?.() ?? true) }];
}

// The items over `place`: groups apart by separators, a group of commands that do not apply left out.
export function textMenuItems(place: TextPlace): MenuItem[] {
  const applying = (ids: readonly string[]) => ids.flatMap((id) => commandItem(id)).filter((item) => item && !item.disabled);
  const groups: MenuItem[][] = [
    [
      ...commandItem("edit.cut", !place.selected || !place.editable),
      ...commandItem("edit.copy", !place.selected),
      ...commandItem("edit.paste", !place.editable),
      ...commandItem("edit.selectAll"),
    ],
    place.selected ? applying(INLINE) : [],
    [...applying(["format.link"]), ...(place.link === null ? [] : [{ label: t("ui.linkOpen"), run: () => void openLink(place.link!) }])],
    applying(TABLE),
  ];
  return groups.filter((group) => group.length > 0).flatMap((group, index) => (index === 0 ? group : [null, ...group]));
}

export function TextMenuHost() {
  const place = shown.value;
  if (!place) return null;
  const close = (back: boolean) => {
    shown.value = null;
    if (back) place.focus();
  };
  return <Menu items={textMenuItems(place)} x={place.x} y={place.y} close={close} class="kb-text-menu" />;
}
