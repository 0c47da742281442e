// The file tree of the workspace: folders open in place, a file opens in a tab; a row is
// renamed in place (F2), sent to the Trash (Delete) or dragged onto a folder to move it.
// Arrow keys walk the rows as in any tree.
import { signal } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { Menu } from "../components/menu";
import { t } from "../i18n";
import type { Entry } from "../services/replies";
import { newDocument, openPaths } from "../shell/actions";
import { notifyError } from "../stores/notices";
import { cancelNaming, finishNaming, move, naming, newFolder, startRename, trash } from "./operations";
import { chooseWorkspace } from "./start";
import { expanded, listings, more, nameOf, parentOf, root, toggle } from "./tree";

const DRAGGED = "application/x-kimbet-path";

const failing = (run: () => Promise<unknown>) => () => void run().catch(notifyError);

/** The row menu on screen: the entry it acts on and where it shows. */
const menu = signal<{ entry: Entry; x: number; y: number } | null>(null);

function RowMenu() {
  const shown = menu.value;
  if (!shown) return null;
  const { entry } = shown;
  const close = (back: boolean) => {
    menu.value = null;
    if (back) document.querySelector<HTMLElement>(`[data-path="${CSS.escape(entry.path)}"]`)?.focus();
  };
  const item = (labelKey: string, run: () => unknown) => ({ label: t(labelKey), run: () => void Promise.resolve(run()).catch(notifyError) });
  const items = [
    item("ui.rename", () => startRename(entry.path)),
    entry.directory ? item("ui.newDocumentHere", () => newDocument(entry.path)) : null,
    entry.directory ? item("ui.newFolder", () => newFolder(entry.path)) : null,
    item("ui.moveToTrash", () => trash([entry.path])),
  ].filter((found) => found !== null);
  return <Menu items={items} x={shown.x} y={shown.y} close={close} class="kb-tree-menu" />;
}

function showMenu(entry: Entry, x: number, y: number): void {
  menu.value = { entry, x, y };
}

function NameField({ path }: { path: string }) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const input = field.current;
    if (!input) return;
    input.focus();
    const dot = input.value.lastIndexOf(".");
    input.setSelectionRange(0, dot > 0 ? dot : input.value.length);
  }, [path]);
  return (
    <input
      ref={field}
      class="kb-tree-name"
      aria-label={t("ui.rename")}
      defaultValue={nameOf(path)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") void finishNaming(event.currentTarget.value);
        if (event.key === "Escape") {
          event.preventDefault();
          void cancelNaming().catch(notifyError);
        }
      }}
      onBlur={(event) => void finishNaming(event.currentTarget.value)}
    />
  );
}

// Where a drop on `entry` moves to: into a folder, or beside a file.
const targetOf = (entry: Entry) => (entry.directory ? entry.path : parentOf(entry.path));

function Row({ entry, depth }: { entry: Entry; depth: number }) {
  const open = entry.directory && expanded.value.has(entry.path);
  const named = naming.value?.path === entry.path;
  return (
    <li role="none">
      <div
        role="treeitem"
        class={`kb-tree-row${entry.directory ? " kb-tree-folder" : ""}`}
        aria-expanded={entry.directory ? open : undefined}
        aria-level={depth}
        data-path={entry.path}
        tabIndex={-1}
        style={{ paddingInlineStart: `${8 + (depth - 1) * 14}px` }}
        draggable={!named}
        onClick={() => (entry.directory ? void toggle(entry.path).catch(notifyError) : void openPaths([entry.path]))}
        onContextMenu={(event) => {
          event.preventDefault();
          showMenu(entry, event.clientX, event.clientY);
        }}
        onDragStart={(event) => event.dataTransfer?.setData(DRAGGED, entry.path)}
        onDragOver={(event) => {
          if (!event.dataTransfer?.types.includes(DRAGGED)) return;
          event.preventDefault();
          event.currentTarget.classList.add("kb-tree-over");
        }}
        onDragLeave={(event) => event.currentTarget.classList.remove("kb-tree-over")}
        onDrop={(event) => {
          event.currentTarget.classList.remove("kb-tree-over");
          const from = event.dataTransfer?.getData(DRAGGED);
          if (!from) return;
          event.preventDefault();
          event.stopPropagation();
          void move(from, targetOf(entry)).catch(notifyError);
        }}
      >
        <span class="kb-tree-mark" aria-hidden="true">
          {entry.directory ? (open ? "▾" : "▸") : ""}
        </span>
        {named ? <NameField path={entry.path} /> : <span class="kb-tree-label">{entry.name}</span>}
      </div>
      {open ? <Folder path={entry.path} depth={depth + 1} /> : null}
    </li>
  );
}

function Folder({ path, depth }: { path: string; depth: number }) {
  const listing = listings.value.get(path);
  if (!listing) return null;
  return (
    <ul role="group">
      {listing.entries.map((entry) => (
        <Row key={entry.path} entry={entry} depth={depth} />
      ))}
      {listing.next !== null ? (
        <li role="none">
          <button type="button" class="kb-tree-more" style={{ marginInlineStart: `${8 + (depth - 1) * 14}px` }} onClick={failing(() => more(path))}>
            {t("ui.showMore")}
          </button>
        </li>
      ) : null}
    </ul>
  );
}

// The rows in the order they show, for the arrow keys.
const rows = (tree: HTMLElement) => [...tree.querySelectorAll<HTMLElement>("[role=treeitem]")];

function onTreeKey(event: KeyboardEvent): void {
  const tree = event.currentTarget as HTMLElement;
  const row = (event.target as HTMLElement).closest<HTMLElement>("[role=treeitem]");
  const path = row?.dataset["path"];
  if (!row || !path) return;
  const all = rows(tree);
  const at = all.indexOf(row);
  const folder = row.getAttribute("aria-expanded");
  const go = (next: HTMLElement | undefined) => next?.focus();
  const rtl = getComputedStyle(tree).direction === "rtl";
  const key = rtl && event.key === "ArrowLeft" ? "ArrowRight" : rtl && event.key === "ArrowRight" ? "ArrowLeft" : event.key;
  if (key === "ArrowDown") go(all[at + 1]);
  else if (key === "ArrowUp") go(all[at - 1]);
  else if (key === "Home") go(all[0]);
  else if (key === "End") go(all[all.length - 1]);
  else if (key === "ArrowRight" && folder === "false") void toggle(path).catch(notifyError);
  else if (key === "ArrowLeft" && folder === "true") void toggle(path).catch(notifyError);
  else if (key === "Enter") row.click();
  else if (key === "F2") startRename(path);
  else if (key === "Delete") void trash([path]).catch(notifyError);
  else if (key === "ContextMenu" || (key === "F10" && event.shiftKey)) {
    const box = row.getBoundingClientRect();
    const entry = { path, name: nameOf(path), directory: folder !== null };
    showMenu(entry, box.left + 24, box.bottom);
  } else return;
  event.preventDefault();
}

export function Panel() {
  const folder = root.value;
  if (folder === null) {
    return (
      <div class="kb-tree-empty">
        <p>{t("ui.noWorkspace")}</p>
        <button type="button" onClick={() => void chooseWorkspace()}>
          {t("ui.openWorkspace")}
        </button>
      </div>
    );
  }
  return (
    <div class="kb-workspace">
      <div class="kb-tree-bar">
        <span class="kb-tree-root" title={folder}>
          {nameOf(folder) || folder}
        </span>
        <button type="button" onClick={failing(() => newFolder(folder))}>
          {t("ui.newFolder")}
        </button>
      </div>
      <div
        class="kb-tree"
        role="tree"
        aria-label={t("ui.workspace")}
        tabIndex={0}
        onKeyDown={onTreeKey}
        onFocus={(event) => {
          if (event.target === event.currentTarget) rows(event.currentTarget)[0]?.focus();
        }}
        onDragOver={(event) => event.dataTransfer?.types.includes(DRAGGED) && event.preventDefault()}
        onDrop={(event) => {
          const from = event.dataTransfer?.getData(DRAGGED);
          if (!from) return;
          event.preventDefault();
          void move(from, folder).catch(notifyError);
        }}
      >
        <Folder path={folder} depth={1} />
      </div>
      <RowMenu />
    </div>
  );
}
