// The screen's size on the page: the largest 4:3 size that fits the window above the
// status line, never cut and never scrolled. Where a whole factor of device pixels
// (1x, 2x ... at a device scale of 1) fills at least 7/8 of that, the screen takes it
// and its pixels stay crisp; otherwise it is scaled smoothly to the size that fits
// (a window between two factors, and anything below 1x, such as a phone's width).
// The 8 x 16 glyphs stay readable down to 0.6 of their size in device pixels (the
// screen 384 x 288, a glyph about 5 x 10; at half size digits and letters run into
// one another) and to half their size in CSS pixels (a glyph 8 CSS pixels tall, the
// smallest print a phone's reader can take; a phone 320 wide or more is above it).
// Below that (a desktop window under about 384 x 324, a phone held sideways with its
// keyboard up) the screen still fits whole and the page says in a short line that
// it is too small to read.
import { touchDevice } from "./device.js";

const canvas = document.getElementById("screen");
const status = document.getElementById("status");
const small = document.createElement("div");
small.id = "small";
small.hidden = true;
if (status) status.appendChild(small);

const tooSmall = () =>
  touchDevice() ? "Too small to read: turn the screen, or zoom in." : "Too small to read: enlarge the window.";

// The scale that fits `room` pixels of height, and whether it is crisp.
function scaleFor(width, room) {
  const fits = Math.max(0.01, Math.min(width / 640, room / 480));
  const device = window.devicePixelRatio || 1;
  const whole = Math.floor(fits * device) / device;
  const crisp = whole * device >= 1 && whole >= (fits * 7) / 8;
  return { scale: crisp ? whole : fits, crisp: crisp };
}

export function fit() {
  const view = window.visualViewport;
  // With a phone's on-screen keyboard up, the part of the window above it.
  const height = view ? Math.min(window.innerHeight, view.height * view.scale) : window.innerHeight;
  const width = document.documentElement.clientWidth || window.innerWidth;
  const below = () => (status ? status.getBoundingClientRect().height : 0);
  let size = scaleFor(width, height - below() + (small.hidden ? 0 : small.getBoundingClientRect().height));
  const readable = size.scale * (window.devicePixelRatio || 1) >= 0.6 && size.scale >= 0.5;
  if (!readable) small.textContent = tooSmall();
  if (small.hidden !== readable) small.hidden = readable;
  if (!readable) size = scaleFor(width, height - below());
  // Smooth sizes in whole CSS pixels, so that no fraction of one makes the page scroll.
  const cut = size.crisp ? (v) => v : Math.floor;
  canvas.style.width = cut(640 * size.scale) + "px";
  canvas.style.height = cut(480 * size.scale) + "px";
  canvas.classList.toggle("smooth", !size.crisp);
}

// Fits the screen now and whenever the window, the visual viewport or the status line
// below the screen (the message, the buttons) changes size.
export function keepFitted() {
  window.addEventListener("resize", fit);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", fit);
  if (status && window.ResizeObserver) new ResizeObserver(() => requestAnimationFrame(fit)).observe(status);
  fit();
}
