// The page of an overlay window "shot-{n}". Told by "kimbet:shot" that a capture's frames
// are ready, it asks what its monitor shows, fetches the frame from the frame scheme, draws
// the overlay and reports that it drew, so that the core shows the window; then it sends
// the finished picture where the writer chose, or cancels.
import { render } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { lookup, resolveLanguage, useLanguage } from "../i18n";
import { base64Of } from "../images/input";
import { errorText } from "../services/errors";
import { listen } from "../services/events";
import type { ScreenshotDescription } from "../services/replies";
import type { Settings } from "../services/requests.gen";
import { request } from "../services/request";
import { SETTINGS_EVENT } from "../stores/settings";
import { Overlay, type Finish } from "./overlay";

/** The event that tells an overlay that the frames of capture {payload} are ready. */
export const FRAMES_READY = "kimbet:shot";

/** The address of the frame `name` on the frame scheme. */
export function frameAddress(name: string): string {
  return `kimbet-shot://localhost/${name}`;
}

const two = (n: number) => String(n).padStart(2, "0");

/** The name a picture is saved under unless the writer changes it. */
export function pictureName(at: Date): string {
  const day = `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
  return `Screenshot ${day} ${two(at.getHours())}.${two(at.getMinutes())}.${two(at.getSeconds())}.png`;
}

/** The frame of a description as a picture, fetched whole before the overlay draws. */
async function framePicture(name: string): Promise<ImageBitmap> {
  const response = await fetch(frameAddress(name), { cache: "no-store" });
  if (!response.ok) throw new Error(`frame ${name}: ${response.status}`);
  return createImageBitmap(await response.blob());
}

function log(message: string): void {
  void request("screenshotLog", { message }).catch(() => undefined);
}

interface Shown {
  generation: number;
  description: ScreenshotDescription;
  frame: ImageBitmap;
}

function Page({ shown, monitor, onDone }: { shown: Shown; monitor: number; onDone(): void }) {
  const [failure, setFailure] = useState<string | null>(null);
  const { description, frame } = shown;
  // After the overlay's first drawing (its effects run first). Not on an animation frame:
  // the window stays hidden until this report, and a hidden page draws no frames.
  useEffect(() => void request("screenshotShown", { monitor }).catch((error) => log(String(error))), []);
  const busy = useRef(false);
  const finish = async (finished: Finish) => {
    // One outcome at a time: a second click meanwhile would send the picture again.
    if (busy.current) return;
    if (finished.kind === "cancel") {
      onDone();
      await request("screenshotCancel", {});
      return;
    }
    busy.current = true;
    try {
      const png = await base64Of(finished.png);
      await request("screenshotFinish", { output: finished.output, png, name: pictureName(new Date()) });
      onDone();
    } catch (error) {
      // A copy that failed leaves the capture on screen, to try again or choose otherwise.
      setFailure(errorText(error, lookup));
      log(`monitor ${monitor}: finishing failed: ${String(error)}`);
    } finally {
      busy.current = false;
    }
  };
  return (
    <>
      <Overlay
        frame={frame}
        windows={description.windows ?? []}
        size={{ width: description.width ?? innerWidth, height: description.height ?? innerHeight }}
        scale={description.scale ?? 1}
        canInsert={description.insert}
        onFinish={(finished) => void finish(finished)}
      />
      {failure && (
        <p class="kb-shot-failure" role="alert">
          {failure}
        </p>
      )}
    </>
  );
}

/** Runs the overlay page of the window `label` ("shot-{n}"). */
export async function startOverlay(root: HTMLElement, label: string): Promise<void> {
  const monitor = Number(label.slice("shot-".length));
  const speak = (language: string) => useLanguage(resolveLanguage(language, navigator.languages));
  await speak((await request("settings", {})).language);
  await listen<Settings>(SETTINGS_EVENT, (settings) => void speak(settings.language));
  let latest = 0;
  const clear = () => render(null, root);
  const show = async (generation: number) => {
    latest = generation;
    clear();
    const description = await request("screenshotFrame", { monitor });
    if (!description?.frame) return;
    const frame = await framePicture(description.frame);
    // A newer capture's frame may have come first.
    if (latest !== generation) return;
    render(<Page key={generation} shown={{ generation, description, frame }} monitor={monitor} onDone={clear} />, root);
  };
  const showing = (generation: number) => void show(generation).catch((error) => log(`monitor ${monitor}: ${String(error)}`));
  await listen<number>(FRAMES_READY, showing);
  // A new window's page may load after its first frame was announced.
  const now = await request("screenshotFrame", { monitor });
  if (now?.frame && latest === 0) showing(now.generation);
}
