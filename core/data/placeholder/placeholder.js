// The stand-in page: reports "ready" to the core, keeps its window's session (size, no
// tabs), shows the files the desktop opens and closes its window when the core asks for it.
const hooks = window.__KIMBET__;
const bridge = window.webkit.messageHandlers.kimbet;

async function invoke(cmd, args) {
  const envelope = await bridge.postMessage({ cmd, args });
  if ("err" in envelope) throw envelope.err;
  return envelope.ok;
}

function show(id, text) {
  document.getElementById(id).textContent = text;
}

async function pollOpened() {
  try {
    const paths = await invoke("request", { request: { type: "openedFiles" } });
    const list = document.getElementById("opened");
    for (const path of paths) {
      const item = document.createElement("li");
      item.textContent = path;
      list.append(item);
    }
  } catch (error) {
    console.error("openedFiles", error);
  }
}

window.addEventListener("kimbet-event", ({ detail }) => {
  if (detail.event === "kimbet:quit") invoke("close_window", { quitting: true });
  if (detail.event === "kimbet:close") invoke("close_window", { quitting: false });
});

function saveWindow() {
  const snapshot = { width: window.innerWidth, height: window.innerHeight, tabs: [] };
  invoke("request", { request: { type: "saveWindow", snapshot } }).catch((error) =>
    console.error("saveWindow", error),
  );
}

show("label", hooks.label);
saveWindow();
invoke("request", { request: { type: "ready" } }).then(
  (reply) => show("ready", reply.readyMs === null ? "unknown" : `${Math.round(reply.readyMs)} ms`),
  (error) => show("ready", JSON.stringify(error)),
);
pollOpened();
setInterval(pollOpened, 500);
