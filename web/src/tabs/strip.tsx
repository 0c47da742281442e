// The tab strip of the top bar. Tabs too many for the width scroll (the wheel scrolls them
// sideways), the active one is kept in sight, and a menu at the strip's end lists them all.
import { signal } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { catalogue, t } from "../i18n";
import { closeTab } from "../shell/actions";
import * as tabs from "../stores/tabs";
import { shownTabs } from "../stores/shown-tabs";

const listOpen = signal(false);

function TabList() {
  const list = useRef<HTMLUListElement>(null);
  const opener = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!listOpen.value) return;
    list.current?.querySelector<HTMLElement>("[aria-checked=true]")?.focus();
    const away = (event: Event) => {
      if (!(event.target instanceof Node && list.current?.parentElement?.contains(event.target))) listOpen.value = false;
    };
    document.addEventListener("pointerdown", away, true);
    return () => document.removeEventListener("pointerdown", away, true);
  }, [listOpen.value]);
  const choose = (key: string) => {
    listOpen.value = false;
    tabs.activate(key);
  };
  return (
    <div class="kb-tab-list">
      <button
        ref={opener}
        type="button"
        aria-label={t("ui.allTabs")}
        title={t("ui.allTabs")}
        aria-haspopup="menu"
        aria-expanded={listOpen.value}
        onClick={() => (listOpen.value = !listOpen.value)}
      >
        ▾
      </button>
      {listOpen.value ? (
        <ul
          ref={list}
          role="menu"
          aria-label={t("ui.allTabs")}
          onKeyDown={(event) => {
            const items = [...(list.current?.querySelectorAll<HTMLElement>("[role=menuitemradio]") ?? [])];
            const at = items.indexOf(document.activeElement as HTMLElement);
            if (event.key === "Escape") {
              listOpen.value = false;
              opener.current?.focus();
            } else if (event.key === "ArrowDown") items[(at + 1) % items.length]?.focus();
            else if (event.key === "ArrowUp") items[(at - 1 + items.length) % items.length]?.focus();
            else return;
            event.preventDefault();
            event.stopPropagation();
          }}
        >
          {shownTabs.value.map(({ tab, label, dirty }) => (
            <li
              key={tab.key}
              role="menuitemradio"
              tabIndex={-1}
              aria-checked={tab.key === tabs.active.value}
              onClick={() => choose(tab.key)}
              onKeyDown={(event) => {
                if (event.key !== "Enter" && event.key !== " ") return;
                event.preventDefault();
                choose(tab.key);
              }}
            >
              <bdi>{label.name}</bdi>
              {label.folder ? (
                <span class="kb-tab-folder">
                  <bdi>{label.folder}</bdi>
                </span>
              ) : null}
              {dirty ? <span class="kb-dirty"> •</span> : null}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

export function TabStrip() {
  const strip = useRef<HTMLDivElement>(null);
  const activeKey = tabs.active.value;
  // The active tab, chosen by key, list or click, comes into sight, and stays there when
  // another language (and direction) changes the widths of the tabs.
  const language = catalogue.value.language;
  useEffect(() => {
    strip.current?.querySelector(".kb-tab-active")?.scrollIntoView({ block: "nearest", inline: "nearest" });
  }, [activeKey, shownTabs.value.length, language]);
  return (
    <div class="kb-tab-strip">
      <div
        ref={strip}
        class="kb-tabs"
        role="toolbar"
        aria-label={t("ui.documentTabs")}
        onWheel={(event) => {
          const element = event.currentTarget;
          if (event.deltaY === 0 || element.scrollWidth <= element.clientWidth) return;
          event.preventDefault();
          // Right to left, the strip's scroll runs from 0 into the negative.
          element.scrollLeft += getComputedStyle(element).direction === "rtl" ? -event.deltaY : event.deltaY;
        }}
      >
        {shownTabs.value.map(({ tab, label, dirty, state }) => {
          const selected = tab.key === activeKey;
          return (
            <div class={`kb-tab${selected ? " kb-tab-active" : ""} kb-tab-${state}`} key={tab.key}>
              <button
                type="button"
                id={`tab-${tab.key}`}
                aria-pressed={selected}
                aria-controls="kb-editor"
                tabIndex={selected ? 0 : -1}
                title={tab.path ?? label.name}
                onClick={() => tabs.activate(tab.key)}
              >
                {label.name}
                {label.folder ? (
                  <span class="kb-tab-folder">
                    <bdi>{label.folder}</bdi>
                  </span>
                ) : null}
                {dirty ? (
                  <span class="kb-dirty" aria-label={t("ui.unsaved")}>
                    {" "}
                    •
                  </span>
                ) : null}
              </button>
              <button type="button" class="kb-tab-close" aria-label={t("ui.closeTab", { name: label.name })} onClick={() => closeTab(tab.key)}>
                ×
              </button>
            </div>
          );
        })}
      </div>
      {shownTabs.value.length > 1 ? <TabList /> : null}
    </div>
  );
}
