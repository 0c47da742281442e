// The format commands in the window's command registry: bound to keys (which the writer's
// shortcuts may change), listed in the Format menu, greyed where no editor would take them.
import { register } from "../../shell/commands";
import { commandId, FORMATS } from "./list";
import { formatState, formatTarget } from "./targets";

export function startFormat(): void {
  for (const { format, titleKey, binding, submenuKey, inTable } of FORMATS) {
    register({
      id: commandId(format),
      titleKey,
      binding,
      submenuKey,
      run: () => formatTarget()?.run(format),
      enabled: () => {
        const state = formatState.value;
        return !!state?.editable && (!inTable || state.inTable);
      },
    });
  }
}
