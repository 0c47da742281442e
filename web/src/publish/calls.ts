// The publishing requests, with the one place that says the options may leave settings out.
import { request } from "../services/request";
import type { Options } from "../services/requests.gen";

/**
 * The publish options as sent: the settings' spacing, heading rules and inverted marks may
 * be left out, and the core then takes its own defaults.
 */
export type PublishOptions = Omit<Options, "spacing" | "headingRules" | "invertedMarks"> & Partial<Pick<Options, "spacing" | "headingRules" | "invertedMarks">>;

/** The preview page of the document prepared for the options' destination. */
export const publishPreview = (options: PublishOptions) => request("publishPreview", options as Options);

/** What goes on the clipboard for the options' destination; the core remembers the choice. */
export const publishCopy = (options: PublishOptions) => request("publishCopy", options as Options);

/** The picture at `src` of document `id` as PNG, in base64. */
export const clipboardPicture = (id: string, src: string) => request("clipboardImage", { id, src });
