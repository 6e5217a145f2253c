// A touch device's on-screen keyboard comes up for a text input only: a tap on the
// screen focuses this one, kept out of sight. What its keyboard types reaches it as
// text, not keys; the text it gains becomes the characters typed, the text it loses
// Backspaces, a line break Enter. It holds two blanks when idle, so that Backspace
// has something to take away. Keys that come as keys (Enter, a hardware keyboard's)
// go to the program as the keyboard's do (keys.js) and never reach it. A desktop has
// no use for it: it is hidden there (out of the screen readers' way too) until a
// finger touches the screen.
import { markTouched } from "./device.js";
import { showKeys } from "./key_buttons.js";
import { press, running } from "./keys.js";

const canvas = document.getElementById("screen");
const keyboard = document.getElementById("keyboard");
const idle = "  ";
let held = idle;
let composing = false;

function settle() {
  keyboard.value = held = idle;
  keyboard.setSelectionRange(idle.length, idle.length);
}

function typedIntoKeyboard() {
  const now = keyboard.value;
  let same = 0;
  while (same < now.length && same < held.length && now[same] === held[same]) ++same;
  if (running()) {
    for (let i = same; i < held.length; ++i) press("Backspace", false);
    for (const ch of now.slice(same)) press(ch === "\n" || ch === "\r" ? "Enter" : ch, false);
  }
  held = now;
  if (!composing) settle();
}

// A finger's tap on the screen: the input, and so the on-screen keyboard. The mouse
// and the keyboard keep the canvas's focus as before.
function toKeyboard() {
  markTouched();
  showKeys();
  keyboard.hidden = false;
  // Focused already, with its keyboard put away: it comes up again on a new focus.
  if (document.activeElement === keyboard) keyboard.blur();
  keyboard.focus({ preventScroll: true });
  if (!composing) settle();
}

export function setUpTouchKeyboard() {
  if (!keyboard) return;
  keyboard.value = idle;
  keyboard.addEventListener("beforeinput", function (e) {
    if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") {
      e.preventDefault();
      if (running()) press("Enter", false);
    }
  });
  keyboard.addEventListener("input", typedIntoKeyboard);
  keyboard.addEventListener("focus", () => showKeys());
  keyboard.addEventListener("blur", () => showKeys());
  keyboard.addEventListener("compositionstart", () => (composing = true));
  keyboard.addEventListener("compositionend", () => {
    composing = false;
    typedIntoKeyboard();
  });
  // A pen gives no touch events.
  canvas.addEventListener("pointerup", function (e) {
    if (e.pointerType === "pen") toKeyboard();
  });
  // A tap, not a pinch or a drag: one finger that stayed where it came down. Without
  // preventDefault the tap's click would give the canvas the focus back.
  let down = null;
  canvas.addEventListener("touchstart", function (e) {
    const t = e.touches[0];
    down = e.touches.length === 1 ? { x: t.clientX, y: t.clientY } : null;
  }, { passive: true });
  canvas.addEventListener("touchend", function (e) {
    const t = e.changedTouches[0];
    const tap = down && e.touches.length === 0 && Math.hypot(t.clientX - down.x, t.clientY - down.y) < 10;
    down = null;
    if (!tap) return;
    e.preventDefault();
    toKeyboard();
  }, { passive: false });
}
