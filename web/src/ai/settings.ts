// The assistant's settings as the page holds them, and every change of them. The core keeps
// one record for the whole application and tests what it stored, so all these requests go
// through one queue in order: a test asked for after a change tests the change. Keys and
// the proxy password only ever go to the core; what comes back says whether one is stored.
import { signal } from "@preact/signals";
import type { AiSettings, Catalog as AiCatalog, Model as AiModel } from "../services/replies";
import { request } from "../services/request";
import type { Action, Config } from "../services/requests.gen";

export const aiSettings = signal<AiSettings | null>(null);
export const catalog = signal<AiCatalog | null>(null);

let queue: Promise<unknown> = Promise.resolve();

function inOrder<T>(step: () => Promise<T>): Promise<T> {
  const run = queue.then(step);
  queue = run.catch(() => undefined);
  return run;
}

async function take(reply: Promise<AiSettings>): Promise<void> {
  aiSettings.value = await reply;
}

export const loadAiSettings = () => inOrder(() => take(request("aiSettings", {})));

/** The model list in use; `refresh` fetches a newer one first. */
export const loadCatalog = (refresh = false) =>
  inOrder(async () => {
    catalog.value = await request(refresh ? "aiCatalogRefresh" : "aiCatalog", {});
  });

function configOf(record: AiSettings): Config {
  const { enabled, provider, model, customBaseUrl, showAuthorship, proxy, barLimit } = record;
  return { enabled, provider, model, customBaseUrl, showAuthorship, proxy, barLimit };
}

/**
 * Changes the configuration; `key` (when given) becomes the chosen provider's key, and an
 * empty one removes it. A refusal leaves the shown record as the core keeps it.
 */
export const configureAi = (change: Partial<Config>, key?: string) =>
  inOrder(async () => {
    const current = aiSettings.value ?? (await request("aiSettings", {}));
    await take(request("configureAi", { config: { ...configOf(current), ...change }, ...(key === undefined ? {} : { key }) }));
  });

/** Stores the proxy password; an empty one removes it. */
export const setProxyPassword = (password: string) => inOrder(() => take(request("aiProxyPassword", { password })));

export const setActions = (actions: Action[]) => inOrder(() => take(request("configureAiActions", { actions })));

export const testKey = () => inOrder(() => request("aiTestKey", {}));
export const testProxy = () => inOrder(() => request("aiTestProxy", {}));

/** The catalogue's entry for a model, if it lists one. */
export function modelOf(list: AiCatalog | null, provider: string, model: string): AiModel | undefined {
  return list?.providers[provider]?.models.find((entry) => entry.id === model);
}

/**
 * The notice a model being retired deserves: its name and the name of the one to use
 * instead (or of the first recommended model in service), null for any other model.
 */
export function retiring(list: AiCatalog | null, provider: string, model: string): { model: string; replacement: string } | null {
  const entry = modelOf(list, provider, model);
  if (entry?.status !== "deprecated") return null;
  const models = list?.providers[provider]?.models ?? [];
  const named = models.find((other) => other.id === entry.replacement);
  const fallback = models.find((other) => other.recommended && other.status === "ok" && other.id !== entry.id);
  return { model: entry.name, replacement: (named ?? fallback)?.name ?? "" };
}
