// The program's screen on the page: the canvas it draws into, the text rows that hold
// its text for screen readers, and its bell.
const canvas = document.getElementById("screen");
const context = canvas.getContext("2d", { alpha: false });
const text = document.getElementById("text");
const rows = [];
for (let i = 0; i < 30; ++i) rows.push(text.appendChild(document.createElement("div")));

// The bell's sound. Its AudioContext is made at the first key (a browser lets a page
// sound only after a gesture anyway), not at the bell, which comes as the prompt is
// drawn; and the tone starts once the program has handed the page its frame.
let audio = null;
export function hearing() {
  if (audio) return;
  try {
    audio = new AudioContext();
  } catch (e) {
    audio = null;
  }
}
function tone() {
  try {
    hearing();
    const square = audio.createOscillator();
    const gain = audio.createGain();
    square.type = "square";
    square.frequency.value = 880;
    gain.gain.value = 0.05;
    square.connect(gain).connect(audio.destination);
    square.start();
    square.stop(audio.currentTime + 0.125);
  } catch (e) {
    // No sound on this page: the prompt shows all the same.
  }
}
export function bell() {
  queueMicrotask(tone);
}

// The screen's side of the object the program's module gets as `povveskPage`
// (web/library.js): the image the program composes, and the frames that show it.
export function makeScreen() {
  const p = {
    image: null,
    bell: bell,
    // When the program last handed over a frame and when the canvas last took one
    // (performance.now()), for the benchmark (bench/web_cases.js).
    shownAt: 0,
    drawnAt: 0,
    // What changed since the canvas was last drawn: the text rows (null when
    // unchanged) and the area of the image [x0, y0, x1, y1] (null when none).
    lines: null,
    area: null,
    frame: 0,
    // Takes the new text rows (null when unchanged) and the area of the image that
    // changed (null when none did); the program draws the cursor into the image. The
    // page shows them at the browser's next frame, all that changed meanwhile at
    // once; `now` shows them at once (the last frame, before the image goes).
    show: function (lines, changed, now) {
      p.shownAt = performance.now();
      if (lines !== null) p.lines = lines;
      if (changed) {
        const a = p.area;
        if (!a) {
          p.area = changed;
        } else {
          a[0] = Math.min(a[0], changed[0]);
          a[1] = Math.min(a[1], changed[1]);
          a[2] = Math.max(a[2], changed[2]);
          a[3] = Math.max(a[3], changed[3]);
        }
      }
      if (now) p.draw();
      else if (!p.frame) p.frame = requestAnimationFrame(p.draw);
    },
    draw: function () {
      if (p.frame) cancelAnimationFrame(p.frame);
      p.frame = 0;
      if (p.lines !== null) {
        const split = p.lines.split("\n");
        for (let i = 0; i < rows.length; ++i) {
          const line = split[i] || "";
          if (rows[i].textContent !== line) rows[i].textContent = line;
        }
        p.lines = null;
      }
      const a = p.area;
      if (a) context.putImageData(p.image, 0, 0, a[0], a[1], a[2] - a[0], a[3] - a[1]);
      p.area = null;
      p.drawnAt = performance.now();
    },
  };
  return p;
}
