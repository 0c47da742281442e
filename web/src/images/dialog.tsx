// The image dialog of one image: the picture, and what the writer may do with it: store it
// again under another name (the image then links to the new file), show its file in the
// file viewer, or copy it to the clipboard as a picture.
import { useEffect, useRef, useState } from "preact/hooks";
import { Modal, showOver } from "../components/dialog";
import { lookup, t } from "../i18n";
import { errorText } from "../services/errors";
import { clipboardWritePng } from "../services/framework";
import { request } from "../services/request";
import type { Picture } from "../stores/images";
import { watchImage } from "../stores/images";
import { notify, notifyError } from "../stores/notices";
import { pngBytes } from "./png";

export interface ImageDialogProps {
  documentId: string;
  src: string;
  /** Points the image at the stored picture `src`. */
  relink(src: string): void;
  close(): void;
}

// A link to a picture the core holds no file for: a web address or a data URL.
const written = (src: string) => /^(?:https?:|data:)/i.test(src);

/** The file name a link names: its last part, escapes decoded where they decode. */
export function fileName(src: string): string {
  const last = src.split(/[?#]/)[0]?.split("/").pop() ?? "";
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

export function ImageDialog(props: ImageDialogProps) {
  const [picture, setPicture] = useState<Picture | null>(null);
  const [name, setName] = useState(written(props.src) ? "" : fileName(props.src));
  // One action at a time; the buttons stay enabled meanwhile, so that the focus stays on
  // them (and Escape still closes the dialog).
  const busy = useRef(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => watchImage(props.documentId, props.src, setPicture), [props.documentId, props.src]);
  useEffect(() => box.current?.querySelector<HTMLElement>("input, button")?.focus(), []);
  const run = async (work: () => Promise<void>) => {
    if (busy.current) return;
    busy.current = true;
    try {
      await work();
    } catch (error) {
      notifyError(error);
    } finally {
      busy.current = false;
    }
  };
  const rename = () =>
    run(async () => {
      const asset = await request("assetImport", { id: props.documentId, input: { kind: "rename", src: props.src, name } });
      props.relink(asset.src);
      props.close();
    });
  const reveal = () => run(async () => void (await request("revealAsset", { id: props.documentId, src: props.src })));
  const copy = () =>
    run(async () => {
      if (!picture || !("url" in picture)) return;
      await clipboardWritePng(await pngBytes(picture.url));
      notify("info", { kind: "text", key: "ui.imageCopied" });
    });
  const local = !written(props.src);
  return (
    <Modal role="dialog" labelledBy="kb-image-title" onEscape={props.close} box={box} class="kb-image-dialog">
      <h2 id="kb-image-title">{t("ui.image")}</h2>
      <div class="kb-image-preview">
        {picture && "url" in picture ? <img src={picture.url} alt={name} /> : null}
        {picture && "error" in picture ? <p class="kb-image-why">{errorText(picture.error, lookup)}</p> : null}
      </div>
      {local ? (
        <form
          class="kb-image-name"
          onSubmit={(event) => {
            event.preventDefault();
            void rename();
          }}
        >
          <label for="kb-image-name">{t("ui.imageName")}</label>
          <input id="kb-image-name" value={name} dir="auto" onInput={(event) => setName(event.currentTarget.value)} />
          <button type="submit" disabled={name.trim() === "" || name === fileName(props.src)}>
            {t("ui.rename")}
          </button>
        </form>
      ) : null}
      <div class="kb-dialog-choices">
        {local ? (
          <button type="button" onClick={() => void reveal()}>
            {t("ui.imageReveal")}
          </button>
        ) : null}
        <button type="button" disabled={!picture || !("url" in picture)} onClick={() => void copy()}>
          {t("ui.imageCopy")}
        </button>
        <button type="button" onClick={props.close}>
          {t("ui.close")}
        </button>
      </div>
    </Modal>
  );
}

/** Shows the image dialog over the window until the writer closes it; focus then goes back. */
export function openImageDialog(documentId: string, src: string, relink: (src: string) => void): void {
  showOver((close) => <ImageDialog documentId={documentId} src={src} relink={relink} close={close} />);
}
