// Opening a document's link outside the application: the core checks the link and starts
// the system's opener; a refused link or a failed start becomes a notice.
import { request } from "../services/request";
import { notifyError } from "./notices";

export async function openLink(url: string): Promise<void> {
  try {
    await request("openExternal", { url });
  } catch (error) {
    notifyError(error);
  }
}
