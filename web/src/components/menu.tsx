// A menu at a point of the window, as a right-click or the context-menu key opens it: its
// first item takes the focus, the arrow keys walk its items, Escape or the focus leaving it
// closes it, and a choice closes it before it acts. It opens towards the text's end and
// stays inside the window.
import { useLayoutEffect, useRef } from "preact/hooks";
import "./menu.css";

/** An item: a label and what it does, greyed when `disabled`; null is a separator. */
export type MenuItem = { label: string; run(): unknown; disabled?: boolean } | null;

export interface MenuProps {
  items: readonly MenuItem[];
  /** Where its corner goes, in the window's pixels. */
  x: number;
  y: number;
  /** Closes the menu, the focus going `back` where it was before it (not when it left for elsewhere); a choice runs after it. */
  close(back: boolean): void;
  /** The accessible name of the menu. */
  label?: string;
  class?: string;
}

export function Menu({ items, x, y, close, label, class: extra }: MenuProps) {
  const list = useRef<HTMLUListElement>(null);
  useLayoutEffect(() => {
    const menu = list.current;
    if (!menu) return;
    // Opened towards the text's end (leftwards in right-to-left text) and moved back from
    // the window's edges when it would cross them.
    const box = menu.getBoundingClientRect();
    const left = getComputedStyle(menu).direction === "rtl" ? x - box.width : x;
    menu.style.left = `${Math.max(0, Math.min(left, window.innerWidth - box.width))}px`;
    menu.style.top = `${Math.max(0, Math.min(y, window.innerHeight - box.height))}px`;
    menu.querySelector<HTMLElement>("button:not(:disabled)")?.focus();
  }, [x, y]);
  const buttons = () => [...(list.current?.querySelectorAll<HTMLElement>("button:not(:disabled)") ?? [])];
  return (
    <ul
      ref={list}
      class={`kb-menu${extra ? ` ${extra}` : ""}`}
      role="menu"
      aria-label={label}
      style={{ left: `${x}px`, top: `${y}px` }}
      onKeyDown={(event) => {
        const all = buttons();
        const at = all.indexOf(document.activeElement as HTMLElement);
        if (event.key === "Escape") close(true);
        else if (event.key === "ArrowDown") all[(at + 1) % all.length]?.focus();
        else if (event.key === "ArrowUp") all[(at - 1 + all.length) % all.length]?.focus();
        else return;
        event.preventDefault();
        event.stopPropagation();
      }}
      onFocusOut={(event) => {
        if (!list.current?.contains(event.relatedTarget as Node | null)) close(false);
      }}
    >
      {items.map((item, index) =>
        item === null ? (
          <li role="separator" key={index} />
        ) : (
          <li role="none" key={index}>
            <button
              type="button"
              role="menuitem"
              disabled={item.disabled}
              onClick={() => {
                close(true);
                item.run();
              }}
            >
              {item.label}
            </button>
          </li>
        ),
      )}
    </ul>
  );
}
