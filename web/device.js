// Whether the page is on a touch device: a coarse pointer, or a screen a finger has
// touched (a device that says its pointer is fine may have a touch screen as well).
let touched = false;

export function touchDevice() {
  return touched || window.matchMedia("(pointer: coarse)").matches;
}

// A finger touched the screen: the page's controls take a finger's size from now on.
export function markTouched() {
  touched = true;
  document.documentElement.classList.add("touched");
}
