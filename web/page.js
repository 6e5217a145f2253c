// The page around the program: the canvas, the text rows, the keyboard, the command
// line from the address (the file name, the settings and the seed), the download of
// the written file, its "This packing again" link and the ending message. Nothing
// leaves the page: the file is made in the page's memory and handed to the browser
// as a download.
"use strict";

(function () {
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const text = document.getElementById("text");
  const message = document.getElementById("message");
  const again = document.getElementById("again");
  const rows = [];
  for (let i = 0; i < 30; ++i) rows.push(text.appendChild(document.createElement("div")));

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
  const status = document.getElementById("status");
  // Whether a finger has touched the screen (touchDevice() below).
  let touched = false;
  const small = document.createElement("div");
  small.id = "small";
  small.hidden = true;
  const tooSmall = () =>
    touchDevice() ? "Too small to read: turn the screen, or zoom in." : "Too small to read: enlarge the window.";
  if (status) status.appendChild(small);
  // The scale that fits `room` pixels of height, and whether it is crisp.
  function scaleFor(width, room) {
    const fits = Math.max(0.01, Math.min(width / 640, room / 480));
    const device = window.devicePixelRatio || 1;
    const whole = Math.floor(fits * device) / device;
    const crisp = whole * device >= 1 && whole >= (fits * 7) / 8;
    return { scale: crisp ? whole : fits, crisp: crisp };
  }
  function fit() {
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
  window.addEventListener("resize", fit);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", fit);
  // The status line grows and shrinks (the message, the buttons): the screen follows.
  if (status && window.ResizeObserver) new ResizeObserver(() => requestAnimationFrame(fit)).observe(status);
  fit();

  // The file name the command line would hold.
  function fileName(query) {
    const asked = query.get("file");
    if (asked === null) return { name: "vesk.inc", note: "" };
    if (/^[^/\\]+\.inc$/.test(asked) && asked !== ".inc") return { name: asked, note: "" };
    return {
      name: "vesk.inc",
      note: 'The file name "' + asked + '" is not a name ending in .inc without a folder: writing vesk.inc.',
    };
  }

  // The address's settings and seed, named as the command line's long options without
  // their dashes; the program checks their values.
  const optionNames = [
    "seed", "ray-tracer", "bounds", "depth", "textures", "spheres", "min-radius", "max-radius", "distribution",
  ];

  // The command line the address stands for: `options` (as "--name=value"), the file
  // name and what the page says about the address (`notes`).
  function commandLine() {
    const query = new URLSearchParams(window.location.search);
    const file = fileName(query);
    const options = [];
    const ignored = [];
    for (const [name, value] of query) {
      if (optionNames.includes(name)) options.push("--" + name + "=" + value);
      else if (name !== "file") ignored.push(name);
    }
    const notes = file.note ? [file.note] : [];
    if (ignored.length) {
      notes.push("Not a setting of the page, left out: " + ignored.join(", ") + ".");
    }
    return { name: file.name, options: options, notes: notes };
  }

  // The address that makes the packing just written again: the file name, then the
  // options `joined` ("name=value&..." from the program).
  function againAddress(name, joined) {
    const query = new URLSearchParams([["file", name]]);
    for (const pair of joined.split("&")) {
      const at = pair.indexOf("=");
      if (at > 0) query.append(pair.slice(0, at), pair.slice(at + 1));
    }
    return window.location.pathname + "?" + query.toString();
  }

  // The bell's sound. Its AudioContext is made at the first key (a browser lets a page
  // sound only after a gesture anyway), not at the bell, which comes as the prompt is
  // drawn; and the tone starts once the program has handed the page its frame.
  let audio = null;
  function hearing() {
    try {
      audio = audio || new AudioContext();
    } catch (e) {
      audio = null;
    }
  }
  function bell() {
    queueMicrotask(tone);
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

  let page = null;

  function makePage() {
    const p = {
      image: null,
      keys: [],
      keyWaiter: null,
      ended: false,
      bell: bell,
      // When the last key came, when the program last handed over a frame and when the
      // canvas last took one (performance.now()), for the benchmark
      // (bench/web_cases.js).
      keyAt: 0,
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
          showKeys();
        }
        const a = p.area;
        if (a) context.putImageData(p.image, 0, 0, a[0], a[1], a[2] - a[0], a[3] - a[1]);
        p.area = null;
        p.drawnAt = performance.now();
      },
    };
    return p;
  }

  // Gives the program the key named `key` (a DOM key name), Ctrl held when `ctrl`.
  function press(key, ctrl) {
    if (!audio) hearing();
    page.keys.push({ key: key, ctrl: ctrl });
    page.keyAt = performance.now();
    if (page.keyWaiter) {
      // The program goes on once this event is done with, not inside it.
      const wake = page.keyWaiter;
      page.keyWaiter = null;
      queueMicrotask(wake);
    }
  }

  window.addEventListener("keydown", function (e) {
    // AltGr, which some keyboards give as Ctrl and Alt together, types characters.
    const altGraph = e.getModifierState("AltGraph");
    if (!page || page.ended || e.isComposing || e.metaKey || (e.altKey && !altGraph)) return;
    // An on-screen keyboard's key that says nothing of itself: what it types comes to
    // the input below.
    if (e.key === "Unidentified" || e.keyCode === 229) return;
    press(e.key, e.ctrlKey && !altGraph);
    // Keys the browser would act on (Backspace, Tab, Space, the arrows, Ctrl+U ...)
    // are the program's while it runs; F5, F11 and F12 stay the browser's too.
    if (!/^F(5|11|12)$/.test(e.key)) e.preventDefault();
  });

  // A touch device's on-screen keyboard comes up for a text input only: a tap on the
  // screen focuses this one, kept out of sight. What its keyboard types reaches it as
  // text, not keys; the text it gains becomes the characters typed, the text it loses
  // Backspaces, a line break Enter. It holds two blanks when idle, so that Backspace
  // has something to take away. Keys that come as keys (Enter, a hardware keyboard's)
  // go to the program as above and never reach it. A desktop has no use for it: it is
  // hidden there (out of the screen readers' way too) until a finger touches the screen.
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
    if (page && !page.ended) {
      for (let i = same; i < held.length; ++i) press("Backspace", false);
      for (const ch of now.slice(same)) press(ch === "\n" || ch === "\r" ? "Enter" : ch, false);
    }
    held = now;
    if (!composing) settle();
  }
  if (keyboard) {
    keyboard.value = idle;
    keyboard.addEventListener("beforeinput", function (e) {
      if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") {
        e.preventDefault();
        if (page && !page.ended) press("Enter", false);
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
    // A finger's tap on the screen: the input, and so the on-screen keyboard. The mouse
    // and the keyboard keep the canvas's focus as before.
    const toKeyboard = () => {
      touched = true;
      document.documentElement.classList.add("touched");
      showKeys();
      keyboard.hidden = false;
      // Focused already, with its keyboard put away: it comes up again on a new focus.
      if (document.activeElement === keyboard) keyboard.blur();
      keyboard.focus({ preventScroll: true });
      if (!composing) settle();
    };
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

  // At a prompt for one key (<W>rite <Q>uit <R>edo, a "Press any key"), a touch device
  // shows a button for each key the prompt names; a desktop has its keyboard.
  const keysBar = document.getElementById("keys");
  let keysShown = "";
  function touchDevice() {
    return touched || window.matchMedia("(pointer: coarse)").matches;
  }
  // While an answer is asked for and the on-screen keyboard is down, a touch device
  // says how to bring it up.
  const hint = document.createElement("div");
  hint.id = "hint";
  hint.hidden = true;
  hint.textContent = "Tap the screen to type.";
  if (keysBar) keysBar.after(hint);
  function showKeys() {
    if (!keysBar) return;
    let keys = [];
    const running = touchDevice() && page && !page.ended;
    if (running) {
      const text = rows.map((r) => r.textContent).join("\n");
      for (const m of text.matchAll(/<([A-Z])>[A-Za-z]+/g)) keys.push(m[1]);
      if (/press any key/i.test(text)) keys.push("any");
    }
    const asking = running && /:\s*$/.test(rows.map((r) => r.textContent).join("\n").trimEnd());
    const hinted = !(asking && keys.length === 0 && document.activeElement !== keyboard);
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
      b.textContent = key === "any" ? "Any key" : key;
      b.dataset.key = key;
      b.addEventListener("click", () => {
        if (page && !page.ended) press(key === "any" ? "Enter" : key, false);
      });
      keysBar.appendChild(b);
    }
    keysBar.hidden = keys.length === 0;
    fit();
  }

  function offer(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.textContent = "Download " + name + " again";
    link.style.marginLeft = "1em";
    link.style.color = "#5ff";
    message.appendChild(link);
    link.click();
  }

  // After W: "View in 3D" and "Download .glb", which load the 3D part (3d/) the first
  // time either is pressed; before that the page holds none of it.
  const view = document.getElementById("view3d");
  let viewer = null;
  function offer3d(name, bytes) {
    const load = () => (viewer = viewer || import("./3d/view3d.js"));
    const glb = () => load().then((v) => v.exportGlb(name, bytes));
    const failed = (error) => {
      note.textContent = " " + (error.message || error);
    };
    const button = (label, act) => {
      const b = document.createElement("button");
      b.textContent = label;
      b.addEventListener("click", () => act().catch(failed));
      message.appendChild(b);
      return b;
    };
    button("View in 3D", () =>
      glb().then((made) => viewer.then((v) => v.show(view, made.glb)).then(() => view.scrollIntoView()))
    );
    button("Download .glb", () =>
      glb().then((made) => {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([made.glb], { type: "model/gltf-binary" }));
        link.download = made.name;
        link.click();
        note.textContent = " " + made.name + ": " + made.glb.length + " bytes.";
      })
    );
    const note = message.appendChild(document.createElement("span"));
  }

  // After W: the link whose address makes this packing again.
  function offerAgain(name, joined) {
    const link = document.createElement("a");
    link.id = "again-link";
    link.href = againAddress(name, joined);
    link.textContent = "This packing again";
    link.style.marginLeft = "1em";
    link.style.color = "#5ff";
    message.appendChild(link);
  }

  function ended(name, status) {
    page.ended = true;
    let bytes = null;
    try {
      bytes = page.module.FS.readFile(name);
    } catch (e) {
      bytes = null;
    }
    if (status === 0 && bytes && bytes.length > 0) {
      message.textContent =
        "The program ended normally (exit status 0): " + name + " was written, " + bytes.length + " bytes.";
      offer(name, bytes);
      const joined = page.module.ccall("povvesk_web_again", "string", [], []);
      if (joined) offerAgain(name, joined);
      offer3d(name, bytes);
    } else if (status === 0) {
      message.textContent = "The program ended normally (exit status 0) without writing " + name + ".";
    } else {
      message.textContent =
        "The program was stopped (exit status " + status + "): " + name + " was not written.";
    }
    again.hidden = false;
    again.focus();
    showKeys();
    fit();
  }

  // Runs the program with the address's command line; when the program takes none
  // of its options (status 2, and its one line saying why), the page says that line
  // and runs it with the file name alone, the dialogue starting from the defaults.
  function start() {
    const line = commandLine();
    message.textContent = line.notes.join(" ");
    again.hidden = true;
    if (viewer) viewer.then((v) => v.close());
    run(line.name, line.options, line.notes);
  }

  function run(name, options, notes) {
    page = makePage();
    window.povveskPage = page;
    const current = page;
    const said = [];
    canvas.focus();
    const printErr = (text) => {
      said.push(text);
      console.warn(text);
    };
    povveskModule({ povveskPage: page, print: console.log, printErr: printErr }).then(function (module) {
      current.module = module;
      for (const argument of [...options, name]) module.ccall("povvesk_web_argument", null, ["string"], [argument]);
      return module.ccall("povvesk_web_main", "number", [], [], { async: true }).then(function (status) {
        if (status === 2 && options.length) {
          const why = said.join(" ").replace(/^povvesk: /, "");
          const told = [...notes, "From the address: " + why + ". The dialogue starts from the defaults."];
          message.textContent = told.join(" ");
          run(name, [], told);
          return;
        }
        ended(name, status);
      });
    }).catch(function (error) {
      current.ended = true;
      message.textContent = "The program failed in this browser: " + error;
      again.hidden = false;
    });
  }

  // The benchmark's page (bench/bench.html) runs its own program on this page.
  window.povveskMakePage = function () {
    page = makePage();
    return page;
  };
  again.addEventListener("click", start);
  if (!window.povveskBench) window.addEventListener("load", start);
})();
