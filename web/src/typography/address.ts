// Web addresses in running text, which the text passes leave exactly as typed.
import { whiteSpace } from "./characters";

const SCHEMES = ["https://", "http://", "ftp://", "mailto:", "www."].map((s) => Array.from(s));

function startsWith(run: readonly string[], at: number, scheme: readonly string[]): boolean {
  return scheme.every((c, k) => run[at + k] === c);
}

/** The length in characters of the web address that starts at `at`, or 0 when none does. */
export function address(run: readonly string[], at: number): number {
  if (at >= run.length) return 0;
  const scheme = SCHEMES.find((s) => startsWith(run, at, s))?.length ?? 0;
  if (scheme === 0) return 0;
  let e = at + scheme;
  while (e < run.length && !whiteSpace(run[e]) && !'<>"\uFFFC'.includes(run[e]!)) e++;
  const count = (c: string) => run.slice(at, e).filter((x) => x === c).length;
  while (e > at + scheme) {
    const last = run[e - 1]!;
    const unbalanced = last === ")" && count(")") > count("(");
    if (!".,:;!?'*_~".includes(last) && !unbalanced) break;
    e--;
  }
  return e - at;
}
