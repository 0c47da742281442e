// The publishing requests whose replies the request map does not type: the one place that
// says what they answer.
import { request } from "../services/request";
import type { Options } from "../services/requests.gen";
import type { Published } from "./published";

/**
 * The publish options as sent: the settings' spacing, heading rules and inverted marks may
 * be left out, and the core then takes its own defaults.
 */
export type PublishOptions = Omit<Options, "spacing" | "headingRules" | "invertedMarks"> & Partial<Pick<Options, "spacing" | "headingRules" | "invertedMarks">>;

/** The preview page of the document prepared for the options' destination. */
export const publishPreview = (options: PublishOptions) => request("publishPreview", options as Options) as Promise<Published>;

/** What goes on the clipboard for the options' destination; the core remembers the choice. */
export const publishCopy = (options: PublishOptions) => request("publishCopy", options as Options) as Promise<Published>;

/** The picture at `src` of document `id` as PNG, in base64. */
export const clipboardPicture = (id: string, src: string) => request("clipboardImage", { id, src }) as Promise<string>;
