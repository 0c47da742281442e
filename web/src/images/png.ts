// A picture as the bytes of a PNG file, for the clipboard: a PNG data URL is decoded as it
// is; any other picture is drawn into a canvas and encoded there.

const PNG_URL = "data:image/png;base64,";

/** The bytes that the base64 text `base64` holds. */
export function decode(base64: string): Uint8Array {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let at = 0; at < binary.length; at++) bytes[at] = binary.charCodeAt(at);
  return bytes;
}

function loaded(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`the picture could not be read: ${url.slice(0, 40)}`));
    image.src = url;
  });
}

async function drawn(url: string): Promise<Uint8Array> {
  const image = await loaded(url);
  const canvas = document.createElement("canvas");
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  canvas.getContext("2d")?.drawImage(image, 0, 0);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob) throw new Error("the picture could not be encoded as PNG");
  return new Uint8Array(await blob.arrayBuffer());
}

/** The PNG file of the picture at `url` (a data URL or a web address the page may draw). */
export function pngBytes(url: string): Promise<Uint8Array> {
  return url.startsWith(PNG_URL) ? Promise.resolve(decode(url.slice(PNG_URL.length))) : drawn(url);
}
