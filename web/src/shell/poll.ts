// Asking the core again and again for what changed outside the page.

/** Runs `run` every `ms`, each round after the previous one ended; a failure waits for the next round. */
export function poll(ms: number, run: () => Promise<void>): void {
  const round = () =>
    void run()
      .catch(() => undefined)
      .finally(() => setTimeout(round, ms));
  setTimeout(round, ms);
}
