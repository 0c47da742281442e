// A modal question with a few answers, and the modal box it and the panels' dialogs sit
// in. Escape answers with the last choice (cancel), and focus stays inside while it is open.
import { signal } from "@preact/signals";
import { render, type ComponentChildren, type JSX, type Ref } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { t } from "../i18n";

interface Question {
  text: string;
  choices: Array<{ id: string; labelKey: string }>;
  answer(id: string): void;
}

const question = signal<Question | null>(null);

/** Asks and resolves with the id of the chosen answer. */
export function ask(text: string, choices: Question["choices"]): Promise<string> {
  return new Promise((resolve) => {
    question.value = {
      text,
      choices,
      answer: (id) => {
        question.value = null;
        resolve(id);
      },
    };
  });
}

export function DialogHost() {
  const current = question.value;
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector("button")?.focus();
  }, [current]);
  if (!current) return null;
  const cancel = current.choices[current.choices.length - 1]?.id ?? "";
  return (
    <Modal role="alertdialog" labelledBy="kb-dialog-text" onEscape={() => current.answer(cancel)} box={box}>
      <p id="kb-dialog-text">{current.text}</p>
      <div class="kb-dialog-choices">
        {current.choices.map((choice) => (
          <button type="button" key={choice.id} onClick={() => current.answer(choice.id)}>
            {t(choice.labelKey)}
          </button>
        ))}
      </div>
    </Modal>
  );
}

/** A modal box over the window: Escape runs `onEscape`. */
export function Modal(props: {
  role: "dialog" | "alertdialog";
  labelledBy: string;
  onEscape(): void;
  box?: Ref<HTMLDivElement>;
  class?: string;
  children: ComponentChildren;
}) {
  return (
    <div class="kb-dialog-backdrop">
      <div
        ref={props.box}
        class={props.class ? `kb-dialog ${props.class}` : "kb-dialog"}
        role={props.role}
        aria-modal="true"
        aria-labelledby={props.labelledBy}
        onKeyDown={(event) => {
          if (event.key === "Escape") props.onEscape();
        }}
      >
        {props.children}
      </div>
    </div>
  );
}

/**
 * Draws `dialog` in a host of its own over the window until the `close` it is handed is
 * called: then the host goes, `closed` runs and the focus goes back where it was.
 */
export function showOver(dialog: (close: () => void) => JSX.Element, closed?: () => void, hostClass?: string): void {
  const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const host = document.createElement("div");
  if (hostClass) host.className = hostClass;
  document.body.append(host);
  const close = () => {
    render(null, host);
    host.remove();
    closed?.();
    before?.focus();
  };
  render(dialog(close), host);
}
