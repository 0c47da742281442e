// Pieces of the publish form that its outputs share: a labelled list of the values a choice
// takes, and a list of paths, each kept in its own direction.
import { t } from "../i18n";

/** One labelled list of the values a choice takes, for the publish form's grid. */
export function Pick<T extends string | number>(props: {
  id: string;
  labelKey: string;
  value: T;
  values: readonly T[];
  text(value: T): string;
  disabled: boolean;
  set(value: T): void;
}) {
  return (
    <>
      <label for={props.id}>{t(props.labelKey)}</label>
      <select
        id={props.id}
        value={String(props.value)}
        disabled={props.disabled}
        onChange={(event) => {
          const picked = props.values.find((value) => String(value) === event.currentTarget.value);
          if (picked !== undefined) props.set(picked);
        }}
      >
        {props.values.map((value) => (
          <option key={value} value={String(value)}>
            {props.text(value)}
          </option>
        ))}
      </select>
    </>
  );
}

/** Paths (or picture addresses) one under another, each isolated from the text around it. */
export function PathList(props: { paths: readonly string[]; class?: string }) {
  return (
    <ul class={props.class}>
      {props.paths.map((path, at) => (
        <li key={at}>
          <bdi>{path}</bdi>
        </li>
      ))}
    </ul>
  );
}
