// The pictures' part of a window: Insert Picture… in the Format menu, greyed while no
// editable view would take the pictures. Ctrl+Shift+I imports a document, so it takes
// Ctrl+Alt+I.
import { register } from "../shell/commands";
import { insertPictures, pictureTargets } from "./insert";

export function registerPictures(): void {
  register({
    id: "format.picture",
    titleKey: "ui.insertPicture",
    binding: "mod+alt+i",
    run: insertPictures,
    enabled: () => pictureTargets.state.value === true,
  });
}
