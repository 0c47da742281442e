// Which view a kind of editor command acts on: each mounted view attaches itself, and the
// one focused last serves (the first attached before any is focused). The state of the one
// serving tells the menus whether the commands apply.
import { signal, type ReadonlySignal } from "@preact/signals";

export class Serving<Target, State> {
  private readonly targets: Target[] = [];
  private readonly states = new Map<Target, State>();
  private readonly shown = signal<State | null>(null);

  /** `same` tells two states apart, so that the menus hear only of real changes. */
  constructor(private readonly same: (a: State, b: State) => boolean) {}

  /** The state of the view that serves; null when there is none. */
  get state(): ReadonlySignal<State | null> {
    return this.shown;
  }

  /** The view that serves, if any. */
  current(): Target | undefined {
    return this.targets[0];
  }

  /** A view mounted; it serves once focused, or while no other is attached. */
  attach(target: Target, state: State): void {
    this.targets.push(target);
    this.states.set(target, state);
    this.publish();
  }

  /** The view was focused: it serves from now on. */
  focus(target: Target): void {
    const at = this.targets.indexOf(target);
    if (at <= 0) return;
    this.targets.splice(at, 1);
    this.targets.unshift(target);
    this.publish();
  }

  /** The view's state changed (its selection moved, it became read-only). */
  update(target: Target, state: State): void {
    if (!this.states.has(target)) return;
    this.states.set(target, state);
    if (this.targets[0] === target) this.publish();
  }

  detach(target: Target): void {
    const at = this.targets.indexOf(target);
    if (at < 0) return;
    this.targets.splice(at, 1);
    this.states.delete(target);
    this.publish();
  }

  private publish(): void {
    const first = this.targets[0];
    const state = first === undefined ? null : (this.states.get(first) ?? null);
    const now = this.shown.value;
    if (state !== null && now !== null && this.same(state, now)) return;
    if (state === null && now === null) return;
    this.shown.value = state;
  }
}
