// Undo and redo over immutable states: each change pushes the new state, undo steps back,
// redo forward again until a new change drops the states undone.

export class History<T> {
  private past: T[] = [];
  private future: T[] = [];

  /** `limit`: how many steps back are kept; the oldest go first. */
  constructor(
    private current: T,
    private readonly limit = 100,
  ) {}

  get present(): T {
    return this.current;
  }
  get canUndo(): boolean {
    return this.past.length > 0;
  }
  get canRedo(): boolean {
    return this.future.length > 0;
  }

  /** Makes `next` the present state; what was undone cannot be redone any more. */
  push(next: T): void {
    this.past.push(this.current);
    if (this.past.length > this.limit) this.past.shift();
    this.current = next;
    this.future = [];
  }

  /** Steps back; false when there is nothing to undo. */
  undo(): boolean {
    const previous = this.past.pop();
    if (previous === undefined) return false;
    this.future.push(this.current);
    this.current = previous;
    return true;
  }

  /** Steps forward again; false when there is nothing to redo. */
  redo(): boolean {
    const next = this.future.pop();
    if (next === undefined) return false;
    this.past.push(this.current);
    this.current = next;
    return true;
  }
}
