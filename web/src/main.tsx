// Boot: find the shell, then start the window its label names with the features.
import { render } from "preact";
import { FEATURES } from "./features";
import { shellBridge, useBridge } from "./services/bridge";
import { startWindow } from "./shell/window";
import "./themes/base.css";
import "./themes/builtin.css";

const root = document.getElementById("root");
const shell = shellBridge(window);
if (root) {
  if (shell) {
    useBridge(shell);
    await startWindow(root, shell.label, FEATURES);
  } else {
    render(<p class="kb-outside">Kimbet runs inside its application window.</p>, root);
  }
}
