// The assistant's actions as the writer sees them: the eight shipped ones with the writer's
// changes laid over them, then the writer's own, in their order. The stored list keeps only
// the changes, so a shipped action that was never touched has no entry.
import type { AiSettings } from "../services/replies";
import type { Action, ModelChoice } from "../services/requests.gen";

export type Output = "replace" | "show";

export interface ResolvedAction {
  id: string;
  builtin: boolean;
  /** The writer's own name, or null for a shipped action's translated one. */
  name: string | null;
  /** The shipped action's name, as an interface text. */
  nameKey: string | null;
  icon: string | null;
  prompt: string;
  output: Output;
  showInBar: boolean;
  order: number;
  model: ModelChoice | null;
}

type Shipped = Pick<ResolvedAction, "id" | "nameKey" | "icon" | "prompt" | "output" | "showInBar">;

// The prompts go to the model as they are, so they are written in the one language every
// provider follows best; {language} becomes the interface language, {instruction} what the
// writer typed.
const SHIPPED: readonly Shipped[] = [
  {
    id: "translate",
    nameKey: "ui.aiTranslate",
    icon: "translate",
    output: "replace",
    showInBar: true,
    prompt: "Translate the text into {language}. Keep its meaning, its tone and its Markdown.",
  },
  {
    id: "rewrite",
    nameKey: "ui.aiRewrite",
    icon: "rewrite",
    output: "replace",
    showInBar: true,
    prompt: "Rewrite the text in clearer words. Keep its meaning and its language.",
  },
  {
    id: "polish",
    nameKey: "ui.aiPolish",
    icon: "polish",
    output: "replace",
    showInBar: true,
    prompt: "Polish the text: smoother sentences and better words, with the same meaning, in the same language.",
  },
  {
    id: "proofread",
    nameKey: "ui.aiProofread",
    icon: "proofread",
    output: "replace",
    showInBar: true,
    prompt: "Correct the spelling, grammar and punctuation of the text. Change nothing else.",
  },
  {
    id: "shorten",
    nameKey: "ui.aiShorten",
    icon: "shorten",
    output: "replace",
    showInBar: true,
    prompt: "Shorten the text to about half its length, keeping what matters, in the same language.",
  },
  { id: "explain", nameKey: "ui.aiExplain", icon: "explain", output: "show", showInBar: true, prompt: "Explain the text in plain words, in {language}." },
  {
    id: "summarize",
    nameKey: "ui.aiSummarize",
    icon: "summarize",
    output: "show",
    showInBar: true,
    prompt: "Summarize the text in a few sentences, in {language}.",
  },
  { id: "ask", nameKey: "ui.aiAsk", icon: "ask", output: "show", showInBar: false, prompt: "{instruction}" },
];

export const SHIPPED_IDS: readonly string[] = SHIPPED.map((action) => action.id);

/** The action the bar's own instruction field runs. */
export const ASK = "ask";

/** Every action, shipped ones first by default, sorted by their order. */
export function resolveActions(stored: AiSettings["actions"]): ResolvedAction[] {
  const byId = new Map(stored.map((entry) => [entry.id, entry]));
  const shipped = SHIPPED.map((base, index): ResolvedAction => {
    const change = byId.get(base.id);
    return {
      ...base,
      builtin: true,
      name: change?.name ?? null,
      icon: change?.icon ?? base.icon,
      prompt: change?.prompt ?? base.prompt,
      showInBar: change?.showInBar ?? base.showInBar,
      order: change?.order ?? index,
      model: change?.model ?? null,
    };
  });
  const own = stored
    .filter((entry) => !SHIPPED_IDS.includes(entry.id))
    .map((entry, index): ResolvedAction => ({
      id: entry.id,
      builtin: false,
      name: entry.name ?? entry.id,
      nameKey: null,
      icon: entry.icon ?? null,
      prompt: entry.prompt ?? "",
      output: entry.output ?? "replace",
      showInBar: entry.showInBar ?? true,
      order: entry.order ?? SHIPPED.length + index,
      model: entry.model ?? null,
    }));
  // A stable sort: actions sharing an order keep the shipped-then-own order.
  return [...shipped, ...own].sort((a, b) => a.order - b.order);
}

/** What the bar shows: the actions marked for it, at most `limit`. */
export function barActions(actions: readonly ResolvedAction[], limit: number): ResolvedAction[] {
  return actions.filter((action) => action.showInBar).slice(0, limit);
}

/**
 * The stored entry of one action after the writer changed it: for a shipped action only what
 * differs from what ships (null when nothing does), for the writer's own the whole action.
 */
export function entryOf(action: ResolvedAction): Action | null {
  if (!action.builtin) {
    return {
      id: action.id,
      builtin: false,
      name: action.name,
      icon: action.icon,
      prompt: action.prompt,
      model: action.model,
      output: action.output,
      showInBar: action.showInBar,
      order: action.order,
    };
  }
  const base = SHIPPED.find((shipped) => shipped.id === action.id) as Shipped;
  const index = SHIPPED.indexOf(base);
  const entry: Action = {
    id: action.id,
    builtin: true,
    name: action.name,
    icon: action.icon === base.icon ? null : action.icon,
    prompt: action.prompt === base.prompt ? null : action.prompt,
    model: action.model,
    output: null,
    showInBar: action.showInBar === base.showInBar ? null : action.showInBar,
    order: action.order === index ? null : action.order,
  };
  const changed =
    entry.name !== null || entry.icon !== null || entry.prompt !== null || entry.model !== null || entry.showInBar !== null || entry.order !== null;
  return changed ? entry : null;
}

/** The stored list for the actions as they now stand. */
export function storedList(actions: readonly ResolvedAction[]): Action[] {
  return actions.flatMap((action) => entryOf(action) ?? []);
}

/**
 * The instruction sent with a job: the prompt with {language} and {instruction} filled in.
 * Other braces stay as they are ({selected_text} is the core's to fill).
 */
export function instructionOf(action: ResolvedAction, language: string, typed: string): string {
  const languageName = new Intl.DisplayNames(["en"], { type: "language" }).of(language) ?? language;
  return action.prompt.replaceAll("{language}", languageName).replaceAll("{instruction}", typed);
}
