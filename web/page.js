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

  // The largest whole factor that fits the window, at least 1.
  function fit() {
    const room = window.innerHeight - document.getElementById("status").offsetHeight;
    const scale = Math.max(1, Math.min(Math.floor(window.innerWidth / 640), Math.floor(room / 480)));
    canvas.style.width = 640 * scale + "px";
    canvas.style.height = 480 * scale + "px";
  }
  window.addEventListener("resize", fit);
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

  let audio = null;
  function bell() {
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = "square";
      tone.frequency.value = 880;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.125);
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
      // When the last key came and the screen last changed (performance.now()), for
      // the benchmark.
      keyAt: 0,
      shownAt: 0,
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
      },
    };
    return p;
  }

  window.addEventListener("keydown", function (e) {
    // AltGr, which some keyboards give as Ctrl and Alt together, types characters.
    const altGraph = e.getModifierState("AltGraph");
    if (!page || page.ended || e.isComposing || e.metaKey || (e.altKey && !altGraph)) return;
    page.keys.push({ key: e.key, ctrl: e.ctrlKey && !altGraph });
    page.keyAt = performance.now();
    // Keys the browser would act on (Backspace, Tab, Space, the arrows, Ctrl+U ...)
    // are the program's while it runs; F5, F11 and F12 stay the browser's too.
    if (!/^F(5|11|12)$/.test(e.key)) e.preventDefault();
    if (page.keyWaiter) {
      // The program goes on once this event is done with, not inside it.
      const wake = page.keyWaiter;
      page.keyWaiter = null;
      queueMicrotask(wake);
    }
  });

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
