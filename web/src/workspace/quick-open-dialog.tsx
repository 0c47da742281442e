// The quick-open box: type to filter the workspace's files, arrows to choose, Enter to
// open, Escape to leave.
import { signal } from "@preact/signals";
import { useEffect, useRef, useState } from "preact/hooks";
import { Modal } from "../components/dialog";
import { t } from "../i18n";
import { openPaths } from "../shell/actions";
import { notifyError } from "../stores/notices";
import { files, filter, load } from "./quick-open";
import { root } from "./tree";

const shown = signal(false);

export async function openQuickOpen(): Promise<void> {
  await load();
  shown.value = true;
}

function QuickOpen() {
  const [query, setQuery] = useState("");
  const [at, setAt] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const found = filter(files.value, root.value, query);
  const chosen = Math.min(at, found.length - 1);
  const close = () => {
    shown.value = false;
  };
  const open = (path: string | undefined) => {
    if (!path) return;
    close();
    void openPaths([path]).catch(notifyError);
  };
  const prefix = root.value ? `${root.value.replace(/\/$/, "")}/` : "";
  return (
    <Modal role="dialog" labelledBy="kb-quick-open-title" onEscape={close} class="kb-quick-open">
      <h2 id="kb-quick-open-title" class="kb-hidden-title">
        {t("ui.quickOpen")}
      </h2>
      <input
        ref={field}
        role="combobox"
        aria-expanded="true"
        aria-controls="kb-quick-open-list"
        aria-activedescendant={chosen >= 0 ? `kb-quick-open-${chosen}` : undefined}
        aria-label={t("ui.quickOpen")}
        placeholder={t("ui.quickOpenHint")}
        value={query}
        onInput={(event) => {
          setQuery(event.currentTarget.value);
          setAt(0);
        }}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown") setAt(Math.min(chosen + 1, found.length - 1));
          else if (event.key === "ArrowUp") setAt(Math.max(chosen - 1, 0));
          else if (event.key === "Enter") open(found[chosen]);
          else return;
          event.preventDefault();
        }}
      />
      <ul id="kb-quick-open-list" role="listbox" aria-label={t("ui.quickOpen")}>
        {found.map((path, index) => (
          <li key={path} id={`kb-quick-open-${index}`} role="option" aria-selected={index === chosen} onClick={() => open(path)}>
            <bdi>{path.startsWith(prefix) ? path.slice(prefix.length) : path}</bdi>
          </li>
        ))}
        {found.length === 0 ? <li class="kb-quick-open-none">{t("ui.quickOpenNone")}</li> : null}
      </ul>
    </Modal>
  );
}

export function QuickOpenHost() {
  return shown.value ? <QuickOpen /> : null;
}
