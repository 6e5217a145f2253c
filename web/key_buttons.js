// While the program waits for one key (the prompt <W>rite <Q>uit <R>edo), a touch
// device shows a button for each of the prompt's keys below the screen; a desktop has
// its keyboard. While it waits for a line and the on-screen keyboard is down, a touch
// device says how to bring it up. The program tells the page what it waits for
// (web/library.js, povvesk_page_waiting).
import { touchDevice } from "./device.js";
import { fit } from "./fit.js";
import { press, running, waitsFor } from "./keys.js";

const promptKeys = ["W", "Q", "R"];
const keysBar = document.getElementById("keys");
const keyboard = document.getElementById("keyboard");
const hint = document.createElement("div");
hint.id = "hint";
hint.hidden = true;
hint.textContent = "Tap the screen to type.";
if (keysBar) keysBar.after(hint);
let keysShown = "";

// Shows the buttons and the hint that what the program waits for calls for.
export function showKeys() {
  if (!keysBar) return;
  const waiting = touchDevice() ? waitsFor() : "";
  const keys = waiting === "key" ? promptKeys : [];
  const hinted = !(waiting === "line" && document.activeElement !== keyboard);
  if (hint.hidden !== hinted) {
    hint.hidden = hinted;
    fit();
  }
  const shown = keys.join(" ");
  if (shown === keysShown) return;
  keysShown = shown;
  keysBar.replaceChildren();
  for (const key of keys) {
    const b = document.createElement("button");
    b.textContent = key;
    b.dataset.key = key;
    b.addEventListener("click", () => {
      if (running()) press(key, false);
    });
    keysBar.appendChild(b);
  }
  keysBar.hidden = keys.length === 0;
  fit();
}
