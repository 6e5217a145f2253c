// The program's keys: the page of the program that runs now takes them, from the
// keyboard while the page has the focus and from the touch keyboard and the key
// buttons.
import { hearing } from "./screen.js";

let page = null;

// The program that takes the keys from now on (its page object, web/run.js).
export function setPage(p) {
  page = p;
}

// Whether a program runs and takes keys.
export function running() {
  return page !== null && !page.ended;
}

// What the program waits for: "key", "line" or "" (nothing: it is busy, or ended).
export function waitsFor() {
  return running() ? page.waitsFor : "";
}

// Gives the program the key named `key` (a DOM key name), Ctrl held when `ctrl`.
export function press(key, ctrl) {
  hearing();
  page.keys.push({ key: key, ctrl: ctrl });
  page.keyAt = performance.now();
  if (page.keyWaiter) {
    // The program goes on once this event is done with, not inside it.
    const wake = page.keyWaiter;
    page.keyWaiter = null;
    queueMicrotask(wake);
  }
}

// The keyboard's keys go to the program while it runs.
export function takeKeyboard() {
  window.addEventListener("keydown", function (e) {
    // AltGr, which some keyboards give as Ctrl and Alt together, types characters.
    const altGraph = e.getModifierState("AltGraph");
    if (!running() || e.isComposing || e.metaKey || (e.altKey && !altGraph)) return;
    // An on-screen keyboard's key that says nothing of itself: what it types comes to
    // the input below.
    if (e.key === "Unidentified" || e.keyCode === 229) return;
    press(e.key, e.ctrlKey && !altGraph);
    // Keys the browser would act on (Backspace, Tab, Space, the arrows, Ctrl+U ...)
    // are the program's while it runs; F5, F11 and F12 stay the browser's too.
    if (!/^F(5|11|12)$/.test(e.key)) e.preventDefault();
  });
}
