// The assistant's page of the settings dialog: the switch, the provider and its model from
// the catalogue, the custom address, the key, the proxy with its password, the actions, the
// two connection tests and the authorship mark. The key and the password fields are
// write-only: they start empty and say only whether something is stored. A refused base
// address stays in its field with the refusal beside it until the writer mends it.
import { signal } from "@preact/signals";
import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { resolveActions, storedList, type ResolvedAction } from "../ai/actions";
import { aiSettings, catalog, configureAi, loadAiSettings, loadCatalog, setActions, setProxyPassword, testKey, testProxy } from "../ai/settings";
import { lookup, t } from "../i18n";
import { errorText } from "../services/errors";
import type { AiSettings } from "../services/replies";
import type { Proxy } from "../services/requests.gen";

const PROVIDERS: ReadonlyArray<{ id: string; name?: string; labelKey?: string }> = [
  { id: "openai", name: "OpenAI" },
  { id: "anthropic", name: "Anthropic" },
  { id: "gemini", name: "Gemini" },
  { id: "deepseek", name: "DeepSeek" },
  { id: "qwen", name: "Qwen" },
  { id: "custom", labelKey: "ui.aiCustomProvider" },
];

type Told = { ok: string; params?: Record<string, string> };

/** The last refusal or test result of the page: a text key, or what the core answered with. */
const outcome = signal<Told | { error: unknown } | null>(null);
/** The base address last refused, as typed, with the refusal. */
const refusedAddress = signal<{ text: string; error: unknown } | null>(null);
/** A key is on its way to the system keyring, which may first ask for its own password. */
const storingKey = signal(false);

async function tell<T>(step: Promise<T>, ok?: (value: T) => Told): Promise<void> {
  try {
    const value = await step;
    outcome.value = ok ? ok(value) : null;
  } catch (error) {
    outcome.value = { error };
    // The controls show the record as the core keeps it again.
    await loadAiSettings().catch(() => undefined);
  }
}

function Row({ id, labelKey, children }: { id: string; labelKey: string; children: ComponentChildren }) {
  return (
    <div class="kb-setting">
      <label for={id}>{t(labelKey)}</label>
      {children}
    </div>
  );
}

// A field whose value goes to the core once the writer leaves it.
function TextRow(props: {
  id: string;
  labelKey: string;
  value: string;
  numeric?: boolean;
  placeholder?: string;
  /** A refusal of the value shown, said under the field. */
  refusal?: string | null;
  onCommit(value: string): void;
}) {
  const refusal = props.refusal ?? null;
  return (
    <Row id={props.id} labelKey={props.labelKey}>
      <input
        id={props.id}
        type="text"
        inputMode={props.numeric ? "numeric" : undefined}
        dir="ltr"
        spellcheck={false}
        autocomplete="off"
        placeholder={props.placeholder}
        value={props.value}
        aria-invalid={refusal ? true : undefined}
        aria-describedby={refusal ? `${props.id}-refusal` : undefined}
        onChange={(e) => props.onCommit(e.currentTarget.value)}
      />
      {refusal ? (
        <p id={`${props.id}-refusal`} class="kb-field-refusal" role="alert">
          {refusal}
        </p>
      ) : null}
    </Row>
  );
}

/** Sends the base address; a refused one is kept as typed, with its refusal. */
async function commitAddress(text: string): Promise<void> {
  try {
    await configureAi({ customBaseUrl: text.trim() });
    refusedAddress.value = null;
  } catch (error) {
    refusedAddress.value = { text, error };
  }
}

/** Sends a key to the core, which hands it to the keyring; an empty one removes the stored key. */
async function storeKey(key: string): Promise<void> {
  storingKey.value = true;
  try {
    await tell(configureAi({}, key));
  } finally {
    storingKey.value = false;
  }
}

function Model({ record }: { record: AiSettings }) {
  const models = catalog.value?.providers[record.provider]?.models ?? [];
  const listed = models.filter((model) => model.status !== "disabled" || model.id === record.model);
  if (record.provider === "custom" || listed.length === 0) {
    return <TextRow id="kb-ai-model" labelKey="ui.model" value={record.model} onCommit={(model) => void tell(configureAi({ model: model.trim() }))} />;
  }
  return (
    <>
      <Row id="kb-ai-model" labelKey="ui.model">
        <select id="kb-ai-model" value={record.model} onChange={(e) => void tell(configureAi({ model: e.currentTarget.value }))}>
          {record.model === "" ? <option value="">—</option> : null}
          {listed.map((model) => (
            <option value={model.id} key={model.id}>
              {model.status === "ok" ? model.name : t("ui.aiModelRetiring", { model: model.name })}
            </option>
          ))}
        </select>
        <button type="button" onClick={() => void tell(loadCatalog(true))}>
          {t("ui.aiRefreshModels")}
        </button>
      </Row>
      {catalog.value?.note ? (
        <p class="kb-muted" dir="auto">
          {catalog.value.note}
        </p>
      ) : null}
    </>
  );
}

// The key of the chosen provider: typed in, sent, and never shown again.
function Key({ record }: { record: AiSettings }) {
  const stored = record.hasKey[record.provider] === true;
  const storing = storingKey.value;
  return (
    <Row id="kb-ai-key" labelKey="ui.apiKey">
      <input
        id="kb-ai-key"
        class="kb-field"
        type="password"
        dir="ltr"
        autocomplete="off"
        placeholder={stored ? t("ui.aiKeyStored") : ""}
        value=""
        disabled={storing}
        aria-describedby="kb-ai-key-state"
        onChange={(e) => {
          const key = e.currentTarget.value;
          e.currentTarget.value = "";
          if (key !== "") void storeKey(key);
        }}
      />
      <button type="button" disabled={!stored || storing} onClick={() => void storeKey("")}>
        {t("ui.delete")}
      </button>
      <p id="kb-ai-key-state" class="kb-field-state" aria-live="polite" aria-busy={storing}>
        {storing ? t("ui.aiKeyStoring") : stored ? t("ui.aiKeyIsStored") : t("ui.aiKeyNone")}
      </p>
    </Row>
  );
}

function ProxyRows({ record }: { record: AiSettings }) {
  const proxy = record.proxy;
  const change = (fields: Partial<Proxy>) => void tell(configureAi({ proxy: { ...proxy, ...fields } }));
  return (
    <fieldset class="kb-settings-group">
      <legend>{t("ui.proxy")}</legend>
      <Row id="kb-ai-proxy-mode" labelKey="ui.proxyMode">
        <select id="kb-ai-proxy-mode" value={proxy.mode} onChange={(e) => change({ mode: e.currentTarget.value as Proxy["mode"] })}>
          <option value="system">{t("ui.proxySystem")}</option>
          <option value="none">{t("ui.proxyNone")}</option>
          <option value="custom">{t("ui.proxyCustom")}</option>
        </select>
      </Row>
      {proxy.mode === "custom" ? (
        <>
          <Row id="kb-ai-proxy-scheme" labelKey="ui.proxyScheme">
            <select id="kb-ai-proxy-scheme" value={proxy.scheme} onChange={(e) => change({ scheme: e.currentTarget.value as Proxy["scheme"] })}>
              <option value="http">HTTP</option>
              <option value="https">HTTPS</option>
              <option value="socks5">SOCKS5</option>
            </select>
          </Row>
          <TextRow id="kb-ai-proxy-host" labelKey="ui.proxyHost" value={proxy.host} onCommit={(host) => change({ host: host.trim() })} />
          <TextRow
            id="kb-ai-proxy-port"
            labelKey="ui.proxyPort"
            numeric
            value={proxy.port === 0 ? "" : String(proxy.port)}
            onCommit={(port) => (/^\d{1,5}$/.test(port.trim()) ? change({ port: Number(port.trim()) }) : void loadAiSettings())}
          />
          <TextRow id="kb-ai-proxy-user" labelKey="ui.proxyUser" value={proxy.username} onCommit={(username) => change({ username })} />
          <Row id="kb-ai-proxy-password" labelKey="ui.proxyPassword">
            <input
              id="kb-ai-proxy-password"
              class="kb-field"
              type="password"
              dir="ltr"
              autocomplete="off"
              placeholder={record.hasProxyPassword ? t("ui.aiPasswordStored") : ""}
              value=""
              onChange={(e) => {
                const password = e.currentTarget.value;
                e.currentTarget.value = "";
                if (password !== "") void tell(setProxyPassword(password));
              }}
            />
            <button type="button" disabled={!record.hasProxyPassword} onClick={() => void tell(setProxyPassword(""))}>
              {t("ui.delete")}
            </button>
          </Row>
        </>
      ) : null}
    </fieldset>
  );
}

function saveActions(actions: readonly ResolvedAction[]): void {
  void tell(setActions(storedList(actions)));
}

function ActionRow({ action, all }: { action: ResolvedAction; all: readonly ResolvedAction[] }) {
  const change = (fields: Partial<ResolvedAction>) => saveActions(all.map((other) => (other === action ? { ...other, ...fields } : other)));
  const id = `kb-ai-action-${action.id}`;
  return (
    <li class="kb-ai-action-row" data-action={action.id}>
      <label class="kb-ai-action-bar">
        <input id={`${id}-bar`} type="checkbox" checked={action.showInBar} onChange={(e) => change({ showInBar: e.currentTarget.checked })} />
        {t("ui.aiShowInBar")}
      </label>
      <input
        id={`${id}-name`}
        class="kb-field"
        type="text"
        dir="auto"
        aria-label={t("ui.aiActionName")}
        value={action.name ?? t(action.nameKey ?? action.id)}
        onChange={(e) => {
          const name = e.currentTarget.value.trim();
          const shipped = action.nameKey ? t(action.nameKey) : null;
          change({ name: action.builtin && (name === "" || name === shipped) ? null : name });
        }}
      />
      {action.builtin ? null : (
        <select
          class="kb-field"
          aria-label={t("ui.aiOutput")}
          value={action.output}
          onChange={(e) => change({ output: e.currentTarget.value as ResolvedAction["output"] })}
        >
          <option value="replace">{t("ui.aiReplaceSelection")}</option>
          <option value="show">{t("ui.aiOutputShow")}</option>
        </select>
      )}
      {action.builtin ? null : (
        <button type="button" onClick={() => saveActions(all.filter((other) => other !== action))}>
          {t("ui.delete")}
        </button>
      )}
      <textarea
        class="kb-field"
        dir="auto"
        rows={2}
        aria-label={t("ui.aiPrompt")}
        value={action.prompt}
        onChange={(e) => change({ prompt: e.currentTarget.value })}
      />
    </li>
  );
}

function Actions({ record }: { record: AiSettings }) {
  const actions = resolveActions(record.actions);
  const add = () => {
    const taken = new Set(actions.map((action) => action.id));
    let n = 1;
    while (taken.has(`custom-${n}`)) n++;
    const made: ResolvedAction = {
      id: `custom-${n}`,
      builtin: false,
      name: t("ui.aiNewAction"),
      nameKey: null,
      icon: null,
      prompt: t("ui.aiNewActionPrompt"),
      output: "replace",
      showInBar: true,
      order: Math.max(0, ...actions.map((action) => action.order)) + 1,
      model: null,
    };
    saveActions([...actions, made]);
  };
  return (
    <fieldset class="kb-settings-group">
      <legend>{t("ui.aiFeaturesPage")}</legend>
      <TextRow
        id="kb-ai-bar-limit"
        labelKey="ui.aiBarLimit"
        numeric
        value={String(record.barLimit)}
        onCommit={(limit) => (/^\d+$/.test(limit.trim()) ? void tell(configureAi({ barLimit: Number(limit.trim()) })) : void loadAiSettings())}
      />
      <ul class="kb-ai-actions">
        {actions.map((action) => (
          <ActionRow action={action} all={actions} key={action.id} />
        ))}
      </ul>
      <div class="kb-settings-actions">
        <button type="button" onClick={add}>
          {t("ui.aiAddAction")}
        </button>
      </div>
    </fieldset>
  );
}

function Outcome() {
  const shown = outcome.value;
  if (!shown) return null;
  return "error" in shown ? (
    <p class="kb-settings-refusal" role="alert">
      {errorText(shown.error, lookup)}
    </p>
  ) : (
    <p role="status">{t(shown.ok, shown.params)}</p>
  );
}

export function AiSection() {
  useEffect(() => {
    outcome.value = null;
    refusedAddress.value = null;
    void tell(loadAiSettings());
    void loadCatalog().catch(() => undefined);
  }, []);
  const record = aiSettings.value;
  if (!record) return <Outcome />;
  const provider = PROVIDERS.find((p) => p.id === record.provider);
  return (
    <div class="kb-ai-settings">
      <div class="kb-setting kb-setting-toggle">
        <input id="kb-ai-enabled" type="checkbox" checked={record.enabled} onChange={(e) => void tell(configureAi({ enabled: e.currentTarget.checked }))} />
        <label for="kb-ai-enabled">{t("ui.aiEnabled")}</label>
      </div>
      <Row id="kb-ai-provider" labelKey="ui.aiProvider">
        <select id="kb-ai-provider" value={record.provider} onChange={(e) => void tell(configureAi({ provider: e.currentTarget.value, model: "" }))}>
          {PROVIDERS.map((p) => (
            <option value={p.id} key={p.id}>
              {p.name ?? t(p.labelKey as string)}
            </option>
          ))}
        </select>
      </Row>
      {provider?.id === "custom" ? (
        <TextRow
          id="kb-ai-base-url"
          labelKey="ui.aiBaseUrl"
          value={refusedAddress.value?.text ?? record.customBaseUrl}
          placeholder="https://"
          refusal={refusedAddress.value ? errorText(refusedAddress.value.error, lookup) : null}
          onCommit={(url) => void commitAddress(url)}
        />
      ) : null}
      <Model record={record} />
      <Key record={record} />
      <ProxyRows record={record} />
      <div class="kb-settings-actions">
        <button type="button" onClick={() => void tell(testKey(), () => ({ ok: "ui.aiTestKeyOk" }))}>
          {t("ui.aiTestKey")}
        </button>
        <button type="button" onClick={() => void tell(testProxy(), ({ millis }) => ({ ok: "ui.aiTestProxyOk", params: { millis: String(millis) } }))}>
          {t("ui.aiTestProxy")}
        </button>
      </div>
      <Outcome />
      <div class="kb-setting kb-setting-toggle">
        <input
          id="kb-ai-authorship"
          type="checkbox"
          checked={record.showAuthorship}
          onChange={(e) => void tell(configureAi({ showAuthorship: e.currentTarget.checked }))}
        />
        <label for="kb-ai-authorship">{t("ui.aiShowAuthorship")}</label>
      </div>
      <Actions record={record} />
    </div>
  );
}
