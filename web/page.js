// The page around the program: the canvas, the text rows, the keyboard, the command
// line from the address (the file name, the settings and the seed), the download of
// the written file, its "This packing again" link and the ending message. Each job
// is a module of its own: the screen's fit (fit.js), the address (address.js), the
// keys (keys.js), the touch keyboard (touch_keyboard.js), the key buttons
// (key_buttons.js), the downloads and the 3D view (offers.js) and the run (run.js).
import { keepFitted } from "./fit.js";
import { takeKeyboard } from "./keys.js";
import { makePage, start } from "./run.js";
import { setUpTouchKeyboard } from "./touch_keyboard.js";

keepFitted();
takeKeyboard();
setUpTouchKeyboard();

// The benchmark's page (bench/bench.html) runs its own program on this page.
window.povveskMakePage = makePage;
document.getElementById("again").addEventListener("click", start);
if (!window.povveskBench) window.addEventListener("load", start);
