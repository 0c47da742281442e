// The conversion rules for tables, task lists and strikethrough that the HTML conversion adds.
declare module "@joplin/turndown-plugin-gfm" {
  import type TurndownService from "turndown";

  export const gfm: TurndownService.Plugin;
}
