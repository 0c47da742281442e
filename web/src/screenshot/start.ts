// The screenshots in a document window: a finished capture says it waits, and the window takes it.
import { listen } from "../services/events";
import { notifyError } from "../stores/notices";
import { CAPTURE_WAITING, takeCaptures } from "./delivery";

export function startCaptures(): void {
  listen(CAPTURE_WAITING, () => void takeCaptures().catch(notifyError)).catch(notifyError);
}
