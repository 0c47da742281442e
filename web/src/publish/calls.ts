// The publishing requests, with the one place that says the options may leave settings out.
import { request } from "../services/request";
import type { LongOptions, Options, SiteOptions } from "../services/requests.gen";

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

/** The document drawn as a long image, cut into pages. */
export const publishLongImage = (options: PublishOptions, long: LongOptions) => request("publishLongImage", { ...(options as Options), long });

/** The long image's pages written as PNG files into `folder`; fails when the folder is not there. */
export const publishLongImageSave = (options: PublishOptions, long: LongOptions, folder: string) =>
  request("publishLongImageSave", { ...(options as Options), long, folder });

/**
 * The document written as a post into the site; without `site.replace`, the post's files
 * already there instead, with nothing written. Fails on a slug or date the core refuses.
 */
export const publishSiteWrite = (options: PublishOptions, site: SiteOptions) => request("publishSiteWrite", { ...(options as Options), site });

/** The paste-test kit written into a new folder inside `folder`. */
export const publishTestKit = (options: PublishOptions, folder: string) => request("publishTestKit", { ...(options as Options), folder });
