// One place of the frame for panels: a rail with a button per panel of the place, and the
// shown panel beside it, loaded as its chunk on first showing. The rail sits at the
// window's edge, which is the right one in a right-to-left interface.
import type { ComponentType } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { catalogue, t } from "../i18n";
import { notifyError } from "../stores/notices";
import { change, settings } from "../stores/settings";
import { dragWidth } from "./drag";
import { hide, panel, panelsIn, shown, toggle, type Place } from "./panels";

const loaded = new Map<string, ComponentType>();

// The shown panel's component, once its chunk has loaded.
function useComponent(id: string | null): ComponentType | null {
  const [, setLoaded] = useState(0);
  useEffect(() => {
    const found = id ? panel(id) : undefined;
    if (!found || loaded.has(found.id)) return;
    let current = true;
    found.load().then(
      (module) => {
        loaded.set(found.id, module.Panel);
        if (current) setLoaded((n) => n + 1);
      },
      (error: unknown) => {
        notifyError(error);
        if (current) hide(found.place);
      },
    );
    return () => {
      current = false;
    };
  }, [id]);
  return id ? (loaded.get(id) ?? null) : null;
}

/** The left place's width as the settings bound it, in pixels. */
const SIDEBAR = { least: 180, most: 520 };

// A rail is named by its panels ("Files, Search"), so that each side's rail is told apart.
function railName(names: string[]): string {
  return new Intl.ListFormat(catalogue.value.language, { type: "unit" }).format(names);
}

export function PanelPlace({ place }: { place: Place }) {
  const list = panelsIn(place);
  const id = shown[place].value;
  const open = id ? panel(id) : undefined;
  const Component = useComponent(id);
  const body = useRef<HTMLElement>(null);
  // A panel just shown takes the focus, unless it put it on one of its own fields.
  useEffect(() => {
    if (Component && !body.current?.contains(document.activeElement)) body.current?.focus();
  }, [Component]);
  // The left panel's width while the writer drags its edge; the setting once let go.
  const [dragged, setDragged] = useState<number | null>(null);
  if (list.length === 0) return null;
  const width = place === "left" ? (dragged ?? settings.value?.sidebarWidth ?? 260) : 300;
  return (
    <div class={`kb-place kb-place-${place}`}>
      <nav class="kb-rail" aria-label={railName(list.map((p) => t(p.titleKey)))}>
        {list.map((p) => (
          <button
            type="button"
            key={p.id}
            id={`kb-rail-${p.id}`}
            aria-pressed={p.id === id}
            aria-controls={p.id === id ? `kb-panel-${place}` : undefined}
            onClick={() => toggle(p.id)}
          >
            {t(p.titleKey)}
          </button>
        ))}
      </nav>
      {open ? (
        <section
          id={`kb-panel-${place}`}
          class="kb-panel"
          style={{ width: `${width}px` }}
          aria-labelledby={`kb-panel-title-${place}`}
          tabIndex={-1}
          ref={body}
          onKeyDown={(event) => {
            if (event.key !== "Escape" || event.defaultPrevented) return;
            hide(place);
            document.getElementById(`kb-rail-${open.id}`)?.focus();
          }}
        >
          <header class="kb-panel-head">
            <h2 id={`kb-panel-title-${place}`}>{t(open.titleKey)}</h2>
            <button type="button" aria-label={t("ui.hidePanel", { name: t(open.titleKey) })} onClick={() => hide(place)}>
              ×
            </button>
          </header>
          <div class="kb-panel-body" aria-busy={Component ? undefined : "true"}>
            {Component ? <Component /> : null}
          </div>
        </section>
      ) : null}
      {open && place === "left" ? (
        <div
          class="kb-panel-edge"
          role="separator"
          aria-orientation="vertical"
          aria-label={t("ui.sidebarWidth")}
          onPointerDown={(event) =>
            dragWidth(event, {
              from: width,
              ...SIDEBAR,
              growsForward: true,
              moving: setDragged,
              done: (final) => {
                setDragged(null);
                if (final !== settings.value?.sidebarWidth) void change({ sidebarWidth: final }).catch(notifyError);
              },
            })
          }
        />
      ) : null}
    </div>
  );
}
