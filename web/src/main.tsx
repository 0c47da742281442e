// Boot: find the shell; outside it the page says where it runs.
import { render } from "preact";
import { shellBridge, useBridge } from "./services/bridge";
import "./themes/base.css";

const root = document.getElementById("root");
const shell = shellBridge(window);
if (shell) {
  useBridge(shell);
} else if (root) {
  render(<p class="kb-outside">Kimbet runs inside its application window.</p>, root);
}
