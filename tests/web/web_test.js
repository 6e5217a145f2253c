// The web page in headless Chromium, driven through the DevTools protocol with the
// page's clock fixed: answers typed when their prompts show in the page's text, the
// downloaded file compared byte for byte with what povvesk_expect writes for the
// same answers under the same frozen clock, the canvas after the redraw compared
// pixel for pixel with the scripted screen's, and the ways a run ends.
//   node web_test.js GROUP --page DIR --expect POVVESK_EXPECT --faketime LIBFAKETIME
//                    --chromium CHROMIUM --scratch DIR [--export POVVESK_EXPORT
//                    --modules NODE_MODULES --povvesk POVVESK]
// GROUP is "files", "endings", "view3d" (the 3D view and the .glb download, which
// need --export and --modules) or "address" (the settings and the seed in the
// address and the "This packing again" link, which need --povvesk, the native
// program, for its batch run) or "devices" (a phone's size with touch, and a small
// window; POVVESK_SCREENSHOTS=DIR keeps pictures of them). Exits 0 when all pass, 1 on a failure, 77 (skipped)
// when the page is not built or Chromium cannot start here, saying why.
"use strict";

const { execFileSync, spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { Browser, serve } = require("./cdp.js");
const { rowsText, prompts, choicePrompt, shows, answer } = require("./dialogue.js");

const args = { group: process.argv[2] };
for (let i = 3; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];

const skip = (why) => {
  console.log("SKIPPED: " + why);
  process.exit(77);
};

// The clock the page and povvesk_expect both read.
const frozen = "2026-12-20 03:14:15";
const frozenMs = Date.UTC(2026, 11, 20, 3, 14, 15);

const messageText = "document.getElementById('message').textContent";

// What povvesk_expect writes (and, when `image` is given, shows) for these events.
function expected(name, events, image) {
  const out = path.join(args.scratch, name);
  const cmd = ["--rows", "30"];
  if (image) cmd.push("--screen", image);
  // libfaketime is preloaded into povvesk_expect alone, with a clock of its own (the
  // faketime wrapper shares a semaphore that a killed run can leave behind).
  execFileSync(args.expect, [...cmd, out, ...events], {
    env: {
      ...process.env,
      TZ: "UTC",
      LD_PRELOAD: args.faketime,
      FAKETIME: frozen,
      FAKETIME_DONT_FAKE_MONOTONIC: "1",
    },
  });
  return fs.readFileSync(out);
}

function readPpm(file) {
  const data = fs.readFileSync(file);
  const header = data.toString("latin1", 0, 20).match(/^P6\n(\d+) (\d+)\n255\n/);
  return { width: +header[1], height: +header[2], rgb: data.subarray(header[0].length) };
}

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log((ok ? "ok   " : "FAIL ") + what);
}

async function openPage(browser, base, query = "", clockMs = frozenMs) {
  const page = await browser.newPage(1400, 1100);
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: "Date.now = () => " + clockMs + ";" });
  await page.goto(base + "/" + query);
  return page;
}

// Waits for the browser to finish the download of `name` into `folder`.
async function downloaded(folder, name, limitMs) {
  const file = path.join(folder, name);
  const deadline = Date.now() + limitMs;
  // Chromium may reserve the name with an empty file while the download still goes to
  // a .crdownload file beside it, renamed over the name once whole: the download is
  // there when the name holds something and nothing is still coming.
  const whole = () =>
    fs.existsSync(file) &&
    fs.statSync(file).size > 0 &&
    !fs.readdirSync(folder).some((f) => f.endsWith(".crdownload"));
  while (!whole()) {
    if (Date.now() > deadline) return null;
    await new Promise((r) => setTimeout(r, 20));
  }
  return fs.readFileSync(file);
}

// A whole run that writes: the file and the screen after the redraw.
async function writes(browser, base, c) {
  const folder = path.join(args.scratch, c.name);
  fs.mkdirSync(folder, { recursive: true });
  await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  const page = await openPage(browser, base, c.query || "");
  await answer(page, c.typed || c.answers);
  await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 60000, rowsText);
  const pixels = await page.evaluate(
    "Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data)"
  );
  const box = await page.evaluate(
    "(() => { const r = document.getElementById('screen').getBoundingClientRect(); return [r.width, r.height]; })()"
  );
  await page.type("W");
  await page.waitFor(messageText + ".includes('ended')", 30000, messageText);
  const message = await page.evaluate(messageText);
  const file = await downloaded(folder, c.file, 30000);

  const image = path.join(args.scratch, c.name + "-expected.ppm");
  const events = [...c.answers.map((a) => "line:" + a), "key:" + "W".charCodeAt(0)];
  const want = expected(c.name + "-expected.inc", events, image);
  check(file !== null && Buffer.compare(file, want) === 0,
    c.name + ": the downloaded " + c.file + " equals the native program's file (" + want.length + " bytes)");
  check(want.includes(c.marker), c.name + ": the file is in the dialect asked for (" + c.marker + ")");
  check(message.includes("exit status 0") && message.includes(c.file + " was written"),
    c.name + ": the page says the program ended and the file was written: " + message);
  const ppm = readPpm(image);
  let differ = 0;
  let first = -1;
  for (let i = 0, j = 0; i < ppm.width * ppm.height; ++i, j += 3) {
    const k = i * 4;
    if (pixels[k] !== ppm.rgb[j] || pixels[k + 1] !== ppm.rgb[j + 1] || pixels[k + 2] !== ppm.rgb[j + 2]) {
      if (first < 0) first = i;
      ++differ;
    }
  }
  check(differ === 0, c.name + ": the canvas after the redraw equals the scripted screen" +
    (differ ? " (" + differ + " pixels differ, the first at " + (first % 640) + "," + Math.floor(first / 640) + ")" : ""));
  check(box[0] === 1280 && box[1] === 960, c.name + ": the canvas is shown at twice its size in 1400 x 1100: " + box);
  check(page.errors.length === 0, c.name + ": no errors in the page " + page.errors.join("; "));
  if (differ) fs.writeFileSync(path.join(args.scratch, c.name + "-canvas.rgba"), Buffer.from(pixels));
}

async function ends(browser, base, c) {
  const page = await openPage(browser, base, c.query || "");
  await c.drive(page);
  await page.waitFor(messageText + ".includes('ended') || " + messageText + ".includes('stopped')", 60000,
    messageText + " + '\\n' + " + rowsText);
  const message = await page.evaluate(messageText);
  check(c.expect.test(message), c.name + ": " + message);
  check(await page.evaluate("!document.getElementById('again').hidden"), c.name + ": a button to run again");
  if (c.after) await c.after(page);
}

const fileCases = [
  { name: "flat-v2", answers: ["1", "1", "0", "3", "300", "2", "40", "1"], file: "vesk.inc", marker: "#declare Vesk = union" },
  { name: "flat-v1", answers: ["2", "2", "0", "2", "250", "1", "30", "2"], file: "flat1.inc", query: "?file=flat1.inc", marker: "#declare Vesk = composite" },
  { name: "deep-v2", answers: ["1", "3", "100", "3", "300", "2", "40", "2"], file: "deep.inc", query: "?file=deep.inc", marker: "#declare Vesk = union" },
  { name: "deep-v1", answers: ["2", "1", "250", "4", "400", "0.5", "25", "3"], file: "vesk.inc", marker: "#declare Vesk = composite" },
  // Watch it grow: after the replay, the screen and the file of the same run without it.
  { name: "grown-v2", answers: ["1", "2", "0", "2", "300", "1", "40", "1"], file: "vesk.inc", query: "?grow=1", marker: "#declare Vesk = union" },
  {
    // Typed with the line editor's keys (^U Ctrl+U, ^W Ctrl+W), `answers` the lines they
    // leave: "5", Ctrl+U, "2" answers 2 (a composite), not 52; a character beyond ASCII
    // is '?', which ends the number.
    name: "edited-v1",
    typed: ["5^U2", "1", "0", "1\u00e95", "7 99^W^W250", "1", "30", "2"],
    answers: ["2", "1", "0", "1?5", "250", "1", "30", "2"],
    file: "vesk.inc",
    marker: "#declare Vesk = composite",
  },
];

const quiet = /ended normally \(exit status 0\) without writing vesk\.inc/;
const endingCases = [
  {
    name: "Q after the redraw",
    drive: async (page) => {
      await answer(page, ["1", "1", "0", "1", "50", "2", "40", "1"]);
      await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 60000, rowsText);
      await page.type("Q");
    },
    expect: quiet,
  },
  {
    name: "Ctrl+D on an empty answer",
    drive: async (page) => {
      await page.waitFor(shows(prompts[0]), 30000, rowsText);
      await page.type("^D");
    },
    expect: /stopped \(exit status 1\): vesk\.inc was not written/,
  },
  {
    name: "0 at the first prompt",
    drive: async (page) => answer(page, ["0"]),
    expect: quiet,
  },
  {
    // The key comes in the same turn of the page as the Return of the last answer,
    // so it waits for the placement's first look at the keyboard.
    name: "a key during placement",
    drive: async (page) => {
      await answer(page, ["1", "1", "0", "1", "5000", "0.01", "75"]);
      await page.waitFor(shows(prompts[7]), 30000, rowsText);
      await page.type("1");
      await page.evaluate(
        "for (const key of ['Enter', 'x']) window.dispatchEvent(new KeyboardEvent('keydown', { key }))"
      );
    },
    expect: /stopped \(exit status 1\): vesk\.inc was not written/,
  },
  {
    // Watch it grow, a sphere a frame (200 in 600 s): a key ends the replay at once, the
    // rest drawn without a pause, and the prompt then waits for a key of its own.
    name: "a key during the replay",
    query: "?grow=600",
    drive: async (page) => {
      check(await page.evaluate("document.getElementById('grow').checked"), "?grow=600 ticks Watch it grow");
      await answer(page, ["1", "1", "0", "1", "200", "0.01", "75", "1"]);
      for (const count of ["   0 Units", "   1 Units"]) {
        await page.waitFor(rowsText + ".startsWith('" + count + "') && !" + rowsText + ".includes('" + choicePrompt + "')",
          30000, rowsText);
      }
      await page.type("x");
      await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 30000, rowsText);
      check((await page.evaluate(rowsText)).startsWith(" 199 Units"), "a key during the replay: the rest at once");
      await page.type("Q");
    },
    expect: quiet,
  },
  {
    name: "a file name with a folder",
    query: "?file=" + encodeURIComponent("../x.inc"),
    drive: async (page) => {
      const note = await page.evaluate(messageText);
      check(/"\.\.\/x\.inc" is not a name ending in \.inc without a folder: writing vesk\.inc/.test(note),
        "a file name with a folder: the page says vesk.inc is written instead: " + note);
      await answer(page, ["0"]);
    },
    expect: quiet,
  },
  {
    name: "a file name not ending in .inc, then run again",
    query: "?file=scene.pov",
    drive: async (page) => {
      const note = await page.evaluate(messageText);
      check(note.includes('"scene.pov" is not a name ending in .inc'), "a name not ending in .inc: " + note);
      await answer(page, ["0"]);
    },
    expect: quiet,
    after: async (page) => {
      await page.evaluate("document.getElementById('again').click()");
      await page.waitFor(shows(prompts[0]), 30000, rowsText);
      check(await page.evaluate("document.getElementById('again').hidden"), "run again: the dialogue starts afresh");
    },
  },
];

// The page's files loaded so far, and their bytes (as served, the page itself too).
const loadedFiles =
  "[performance.getEntriesByType('navigation')[0], ...performance.getEntriesByType('resource')]" +
  ".map((e) => [new URL(e.name).pathname, e.encodedBodySize])";

// What the 3D view's canvas shows: how many pixels differ from its corner (the
// background), and a sum that changes when the picture does.
const canvasSeen = `(() => {
  const c = document.querySelector("#view3d canvas");
  if (!c) return null;
  const t = document.createElement("canvas");
  t.width = c.width;
  t.height = c.height;
  const g = t.getContext("2d");
  g.drawImage(c, 0, 0);
  const d = g.getImageData(0, 0, t.width, t.height).data;
  let lit = 0, sum = 0;
  for (let i = 0; i < d.length; i += 4) {
    if (Math.abs(d[i] - d[0]) + Math.abs(d[i + 1] - d[1]) + Math.abs(d[i + 2] - d[2]) > 24) ++lit;
    sum = (sum * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) % 1000000007;
  }
  return { lit, pixels: d.length / 4, sum, background: [d[0], d[1], d[2]] };
})()`;

// After W: the page before the 3D part, "Download .glb" against povvesk-export run on
// the downloaded include file, and "View in 3D" showing the spheres, turned by a mouse
// drag and a finger.
async function view3d(browser, base) {
  const folder = path.join(args.scratch, "view3d");
  fs.mkdirSync(folder, { recursive: true });
  await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  const page = await openPage(browser, base, "?file=ball.inc");
  // Whole spheres in a ball, 200 deep, 4 textures, 300 spheres: a packing with depth.
  await answer(page, ["1", "3", "200", "4", "300", "1", "40", "1"]);
  await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 60000, rowsText);
  await page.type("W");
  await page.waitFor(messageText + ".includes('ended')", 30000, messageText);
  const inc = await downloaded(folder, "ball.inc", 30000);
  check(inc !== null, "view3d: the include file is downloaded");
  const spheres = (inc.toString("latin1").match(/object \{ VeskObject/g) || []).length;

  const before = await page.evaluate(loadedFiles);
  const beforeBytes = before.reduce((n, [, size]) => n + size, 0);
  check(beforeBytes <= 600 * 1024 && !before.some(([name]) => name.startsWith("/3d/")),
    "view3d: before the 3D view the page is " + beforeBytes + " bytes in " + before.length +
      " files, none of 3d/ (at most 614400)");

  const button = (label) =>
    "[...document.querySelectorAll('#message button')].find((b) => b.textContent === '" + label + "')";
  await page.evaluate(button("Download .glb") + ".click()");
  const glb = await downloaded(folder, "ball.glb", 60000);
  const native = path.join(args.scratch, "native");
  fs.mkdirSync(native, { recursive: true });
  fs.writeFileSync(path.join(native, "ball.inc"), inc);
  execFileSync(args.export, [path.join(native, "ball.inc")], { stdio: "ignore" });
  const want = fs.readFileSync(path.join(native, "ball.glb"));
  check(glb !== null && Buffer.compare(glb, want) === 0,
    "view3d: the downloaded ball.glb equals povvesk-export's for ball.inc (" + want.length + " bytes)");
  if (glb) {
    const validator = require(path.join(args.modules, "gltf-validator"));
    const report = await validator.validateBytes(new Uint8Array(glb));
    check(report.issues.numErrors === 0 && report.issues.numWarnings === 0,
      "view3d: glTF-Validator finds " + report.issues.numErrors + " errors and " +
        report.issues.numWarnings + " warnings in the download");
  }

  await page.evaluate(button("View in 3D") + ".click()");
  await page.waitFor("window.povvesk3d && window.povvesk3d.frames > 0", 60000, messageText);
  const shown = await page.evaluate("window.povvesk3d.spheres");
  check(shown === spheres && spheres === 300, "view3d: the view holds the file's " + spheres + " spheres: " + shown);
  // The view's glTF is the instanced form: a mesh for each of the 4 textures, each
  // drawing its spheres as instances, not a mesh for each sphere.
  const meshes = await page.evaluate("window.povvesk3d.meshes");
  check(meshes === 4, "view3d: the view draws the spheres in a mesh for each of the 4 textures: " + meshes);
  const seen = await page.evaluate(canvasSeen);
  check(seen && seen.lit > seen.pixels * 0.05,
    "view3d: the canvas shows the spheres: " + (seen ? seen.lit + " of " + seen.pixels + " pixels lit, background " + seen.background : "no canvas"));

  // A drag with the mouse turns the packing.
  const box = await page.evaluate(
    "(() => { const r = document.querySelector('#view3d canvas').getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()"
  );
  const [cx, cy] = [box[0] + box[2] / 2, box[1] + box[3] / 2];
  const mouse = (type, x, y, buttons) =>
    page.send("Input.dispatchMouseEvent", { type, x, y, button: "left", buttons, clickCount: 1 });
  await mouse("mousePressed", cx, cy, 1);
  for (let i = 1; i <= 5; ++i) await mouse("mouseMoved", cx + 30 * i, cy + 10 * i, 1);
  await mouse("mouseReleased", cx + 150, cy + 50, 0);
  await page.waitFor("(" + canvasSeen + ").sum !== " + seen.sum, 30000, "window.povvesk3d.frames");
  const turned = await page.evaluate(canvasSeen);
  check(turned.lit > turned.pixels * 0.05, "view3d: a mouse drag turns the packing, still in view (" + turned.lit + " pixels lit)");
  // And so does a finger.
  const touch = (type, points) => page.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  await touch("touchStart", [{ x: cx, y: cy }]);
  for (let i = 1; i <= 5; ++i) await touch("touchMove", [{ x: cx - 25 * i, y: cy }]);
  await touch("touchEnd", []);
  await page.waitFor("(" + canvasSeen + ").sum !== " + turned.sum, 30000, "window.povvesk3d.frames");
  const fingered = await page.evaluate(canvasSeen);
  check(fingered.sum !== turned.sum && fingered.lit > fingered.pixels * 0.05,
    "view3d: a finger's drag turns it too (" + fingered.lit + " pixels lit)");
  // POVVESK_SCREENSHOTS=DIR keeps a picture of the page with its 3D view, for the README.
  if (process.env.POVVESK_SCREENSHOTS) {
    await page.evaluate("document.getElementById('view3d').scrollIntoView()");
    const shot = await page.send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(path.join(process.env.POVVESK_SCREENSHOTS, "web-3d.png"), Buffer.from(shot.data, "base64"));
  }

  const after = await page.evaluate(loadedFiles);
  const afterBytes = after.reduce((n, [, size]) => n + size, 0);
  console.log("     the page's files after the 3D view: " + afterBytes + " bytes in " + after.length + " files: " +
    after.map(([name, size]) => name + " " + size).join(", "));
  check(page.errors.length === 0, "view3d: no errors in the page " + page.errors.join("; "));
}

// A packing of 2000 spheres in the 3D view: past some 650 the view draws the spheres
// small on the screen with coarser spheres, each size in an InstancedMesh of its own;
// every sphere is still drawn once, and the canvas shows them.
async function view3dMany(browser, base) {
  const page = await openPage(browser, base, "?file=many.inc");
  await answer(page, ["1", "1", "0", "2", "2000", "0.5", "20", "1"]);
  await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 60000, rowsText);
  await page.type("W");
  await page.waitFor(messageText + ".includes('ended')", 30000, messageText);
  await page.evaluate("[...document.querySelectorAll('#message button')].find((b) => b.textContent === 'View in 3D').click()");
  await page.waitFor("window.povvesk3d && window.povvesk3d.frames > 0", 120000, messageText);
  const state = await page.evaluate("JSON.stringify(window.povvesk3d)");
  const { spheres, meshes, drawnMeshes, drawnSpheres } = JSON.parse(state);
  check(spheres === 2000 && drawnSpheres === 2000,
    "view3d, 2000 spheres: every sphere drawn once: " + state);
  check(meshes === 2 && drawnMeshes > meshes,
    "view3d, 2000 spheres: the 2 textures' meshes drawn in " + drawnMeshes + " by size");
  const seen = await page.evaluate(canvasSeen);
  check(seen && seen.lit > seen.pixels * 0.05,
    "view3d, 2000 spheres: the canvas shows them: " + (seen ? seen.lit + " of " + seen.pixels + " pixels lit" : "no canvas"));
  check(page.errors.length === 0, "view3d, 2000 spheres: no errors in the page " + page.errors.join("; "));
}

// The native program's file for these options ([name, value] pairs) in a run
// without a screen, which ends with `status` (3: a sphere found no room).
function batch(name, options, status = 0) {
  const folder = path.join(args.scratch, "batch");
  fs.mkdirSync(folder, { recursive: true });
  const out = path.join(folder, name);
  fs.rmSync(out, { force: true });
  const { DISPLAY, ...env } = process.env;
  const argv = ["--batch", ...options.map(([n, v]) => "--" + n + "=" + v), out];
  const run = spawnSync(args.povvesk, argv, { env, stdio: ["ignore", "ignore", "pipe"] });
  if (run.status !== status) {
    throw new Error(args.povvesk + " " + argv.join(" ") + ": status " + run.status + ", not " +
      status + "\n" + run.stderr);
  }
  return fs.readFileSync(out);
}

// Presses Return at each prompt of the dialogue, once its text shows; `shown[i]`, when
// given, is what the end of the screen's text must match then (the value offered).
async function returns(page, shown, what) {
  for (let i = 0; i < prompts.length; ++i) {
    await page.waitFor(shows(prompts[i]), 30000, rowsText);
    if (shown && shown[i]) {
      const text = await page.evaluate(rowsText);
      check(shown[i].test(text.trimEnd() + " "),
        what + ": prompt " + (i + 1) + " offers the address's value: " + text.trimEnd().split("\n").pop());
    }
    await page.key("Enter");
  }
}

// W at the prompt after the redraw, and the file the browser downloads into `folder`.
async function writeAndDownload(browser, page, folder, name) {
  await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 120000, rowsText);
  await page.type("W");
  await page.waitFor(messageText + ".includes('ended')", 30000, messageText);
  return downloaded(folder, name, 30000);
}

async function downloadsInto(browser, name) {
  const folder = path.join(args.scratch, name);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  return folder;
}

// The "This packing again" link's address, as [name, value] pairs; null when none.
async function againLink(page) {
  const href = await page.evaluate("(document.getElementById('again-link') || {}).href || null");
  if (!href) return null;
  return { href, pairs: [...new URL(href).searchParams] };
}

const againNames = ["file", "seed", "ray-tracer", "bounds", "depth", "textures", "spheres", "min-radius",
  "max-radius", "distribution"];

// Opens the again link at another second of the clock, presses Return through the
// dialogue and W: the download must be `want`.
async function reopen(browser, base, what, link, name, want) {
  const folder = await downloadsInto(browser, what.replace(/\W+/g, "-") + "-again");
  const page = await openPage(browser, base, link.href.slice(base.length + 1), frozenMs + 86400 * 1000 + 23000);
  await returns(page, null, what);
  const file = await writeAndDownload(browser, page, folder, name);
  check(file !== null && Buffer.compare(file, want) === 0,
    what + ": the again link, opened at another second with Return through the dialogue and W, gives the same " +
      want.length + " bytes");
  check(page.errors.length === 0, what + ": no errors in the again link's page " + page.errors.join("; "));
  await page.close();
}

// The settings and the seed in the address: the dialogue's first values, the download
// the native program's batch file for them whatever the clock says, and the again
// link's address (file, seed, every setting) giving the same bytes.
async function seeded(browser, base) {
  const what = "seed and settings in the address";
  const folder = await downloadsInto(browser, "seeded");
  const options = [["seed", "4711"], ["bounds", "3"], ["depth", "100"], ["textures", "3"], ["spheres", "300"],
    ["max-radius", "40"], ["distribution", "2"]];
  const query = "?file=scene.inc&" + options.map(([n, v]) => n + "=" + v).join("&");
  const page = await openPage(browser, base, query, frozenMs + 3600 * 1000 + 7000);
  await returns(page, [/Choice \[1\] : $/, /Choice \[3\] : $/, /\[100\] : $/, /Textures \[3\] : $/,
    /\(1-5000\) \[300\] : $/, /\[0\.0100 \] : $/, /\[40\.000000\] : $/, /Choice \[2\] : $/], what);
  const file = await writeAndDownload(browser, page, folder, "scene.inc");
  const want = batch("scene.inc", options);
  check(file !== null && Buffer.compare(file, want) === 0,
    what + ": the download equals povvesk --batch's file for " + query + " (" + want.length + " bytes)");
  const link = await againLink(page);
  check(link !== null, what + ": the page shows a link to this packing again");
  if (!link) return;
  const got = Object.fromEntries(link.pairs);
  check(JSON.stringify(link.pairs.map(([n]) => n)) === JSON.stringify(againNames) &&
      got.file === "scene.inc" && got.seed === "4711" && got["ray-tracer"] === "1" && got.bounds === "3" &&
      got.depth === "100" && got.textures === "3" && got.spheres === "300" && got.distribution === "2",
    what + ": the link holds the file name, the seed and every setting: " + link.href);
  check(page.errors.length === 0, what + ": no errors in the page " + page.errors.join("; "));
  await page.close();
  await reopen(browser, base, what, link, "scene.inc", want);
}

// No seed in the address, a redo with other answers, then W: the link carries the
// written pass's seed (drawn from the clock) and settings; the native program's
// batch run of it and the page opened at another second both give the download.
async function redone(browser, base) {
  const what = "a redo, then W";
  const folder = await downloadsInto(browser, "redone");
  const first = ["1", "1", "0", "1", "100", "2", "40", "1"];
  const second = ["2", "3", "150", "4", "250", "1", "30", "3"];
  const page = await openPage(browser, base, "?file=redo.inc");
  await answer(page, first);
  await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 60000, rowsText);
  await page.type("R");
  await answer(page, second);
  const file = await writeAndDownload(browser, page, folder, "redo.inc");
  const want = expected("redo-expected.inc",
    [...first.map((a) => "line:" + a), "key:" + "R".charCodeAt(0), ...second.map((a) => "line:" + a),
      "key:" + "W".charCodeAt(0)]);
  check(file !== null && Buffer.compare(file, want) === 0,
    what + ": the download equals the native program's file for that second (" + want.length + " bytes)");
  const link = await againLink(page);
  check(link !== null, what + ": the page shows a link to this packing again");
  if (!link) return;
  const got = Object.fromEntries(link.pairs);
  check(JSON.stringify(link.pairs.map(([n]) => n)) === JSON.stringify(againNames) &&
      /^\d+$/.test(got.seed) && +got.seed <= 65535 && got["ray-tracer"] === "2" && got.bounds === "3" &&
      got.depth === "150" && got.textures === "4" && got.spheres === "250" && got.distribution === "3",
    what + ": the link holds the seed and the second pass's settings: " + link.href);
  const again = batch("redo.inc", link.pairs.filter(([n]) => n !== "file"));
  check(Buffer.compare(again, want) === 0, what + ": povvesk --batch with the link's options writes the same bytes");
  await page.close();
  await reopen(browser, base, what, link, "redo.inc", want);
}

// A pass that gives up: the link asks for the spheres asked for, and so gives up the
// same way.
async function gaveUp(browser, base) {
  const what = "a pass that gives up";
  const folder = await downloadsInto(browser, "gave-up");
  const page = await openPage(browser, base, "?bounds=2&spheres=5000&min-radius=10&max-radius=75&seed=99");
  await returns(page, null, what);
  const file = await writeAndDownload(browser, page, folder, "vesk.inc");
  const placed = file && +file.toString("latin1").match(/Objects generated : +(\d+)/)[1];
  const link = await againLink(page);
  const got = link ? Object.fromEntries(link.pairs) : {};
  check(placed > 0 && placed < 5000 && got.spheres === "5000" && got.seed === "99",
    what + ": " + placed + " of 5000 placed; the link asks for 5000 again with seed 99: " + (link && link.href));
  if (link) {
    const again = batch("vesk.inc", link.pairs.filter(([n]) => n !== "file"), 3);
    check(file !== null && Buffer.compare(again, file) === 0,
      what + ": povvesk --batch with the link's options writes the same " + again.length + " bytes");
  }
  await page.close();
}

// Addresses the program does not take: the page says the program's line and the
// dialogue starts from the defaults; a name that is no setting is left out, said so.
const wrongAddresses = [
  { query: "?bounds=5", said: /--bounds 5: .*1, 2 or 3/ },
  { query: "?bounds=2&seed=65536", said: /--seed 65536/ },
  // The range the page takes, and no word of an option the page has not got.
  { query: "?bounds=3&spheres=6000", said: /--spheres 6000: the number of spheres is 1 to 5000\. The dialogue/ },
  { query: "?depth=deep&bounds=2", said: /--depth deep/ },
  { query: "?file=a.inc&bounds=2&min-radius=0.001", said: /--min-radius 0\.001/ },
  { query: "?textures=", said: /--textures/ },
];

async function wrongAddress(browser, base, c) {
  const page = await openPage(browser, base, c.query);
  await page.waitFor(shows(prompts[0]), 30000, rowsText);
  const note = await page.evaluate(messageText);
  check(c.said.test(note) && /dialogue starts from the defaults/.test(note), c.query + ": the page says: " + note);
  for (const [i, value] of [[0, /Choice \[1\] : $/], [1, /Choice \[1\] : $/], [2, /\[0\] : $/]]) {
    await page.waitFor(shows(prompts[i]), 30000, rowsText);
    const text = (await page.evaluate(rowsText)).trimEnd() + " ";
    check(value.test(text), c.query + ": prompt " + (i + 1) + " offers the default: " + text.split("\n").pop());
    await page.key("Enter");
  }
  check(page.errors.length === 0, c.query + ": no errors in the page " + page.errors.join("; "));
  await page.close();
}

async function notASetting(browser, base) {
  const page = await openPage(browser, base, "?sphere=800&bounds=2&utm_source=x");
  await page.waitFor(shows(prompts[0]), 30000, rowsText);
  const note = await page.evaluate(messageText);
  check(note === "Not a setting of the page, left out: sphere, utm_source.", "a name that is no setting: " + note);
  await page.key("Enter");
  await page.waitFor(shows(prompts[1]), 30000, rowsText);
  const text = (await page.evaluate(rowsText)).trimEnd() + " ";
  check(/Choice \[2\] : $/.test(text), "a name that is no setting: the others are taken (bounds 2 offered)");
  await page.close();
}

// The page at a phone's size and in a small window: the screen fitted whole, the
// dialogue answered (on the phone through the page's input, as an on-screen keyboard
// types, and W by its button), the download the program's file for that second, the
// page's controls large enough for a finger and clear of the screen, and the 3D view
// inside the window, turned by a finger or the mouse.
const devices = [
  { name: "phone", width: 390, height: 844, scale: 3, mobile: true, touch: true, shot: "web-phone" },
  { name: "phone held sideways", width: 844, height: 390, scale: 3, mobile: true, touch: true },
  { name: "small window", width: 500, height: 400, scale: 1, mobile: false, touch: false, shot: "web-small" },
  { name: "small window with touch", width: 500, height: 400, scale: 1, mobile: false, touch: true },
  // Below the size where the glyphs can be read: still whole, and said so.
  { name: "tiny window", width: 300, height: 260, scale: 1, mobile: false, touch: false, tiny: true },
];

// Where an element is, and the window's size and scrolling: [x, y, width, height] and
// what the page could scroll by.
const rectOf = (selector) =>
  "(() => { const e = document.querySelector(" + JSON.stringify(selector) + "); if (!e || !e.offsetParent) return null;" +
  " const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()";
const layout = `(() => {
  const s = document.scrollingElement;
  return { width: innerWidth, height: innerHeight, scrollX: s.scrollWidth - innerWidth,
    scrollY: s.scrollHeight - innerHeight, smooth: document.getElementById("screen").classList.contains("smooth"),
    device: devicePixelRatio };
})()`;

// The screen inside the window whole, the largest 4:3 that fits above the status line,
// and the page not scrollable.
async function fitted(page, what) {
  const box = await page.evaluate(rectOf("#screen"));
  const status = await page.evaluate(rectOf("#status"));
  const w = await page.evaluate(layout);
  const inside = box[0] >= 0 && box[1] >= 0 && box[0] + box[2] <= w.width + 0.01 && box[1] + box[3] <= w.height + 0.01;
  // The largest size that fits, or a whole factor of device pixels near it.
  const fits = Math.min(w.width / 640, (w.height - status[3]) / 480);
  const whole = Math.floor(fits * w.device) / w.device;
  const largest = w.smooth ? Math.abs(box[2] - w.width) <= 1 || Math.abs(box[3] + status[3] - w.height) <= 1
    : Math.abs(box[2] - 640 * whole) < 0.05 && whole >= fits * 0.875;
  check(inside && largest && Math.abs(box[2] * 3 - box[3] * 4) <= 4 && w.scrollX <= 0 && w.scrollY <= 0,
    what + ": the screen, " + box[2] + " x " + box[3] + (w.smooth ? " scaled smoothly" : " crisp") +
      ", fits " + w.width + " x " + w.height + " whole above the status line (" + status[3] +
      " high), nothing to scroll (" + w.scrollX + ", " + w.scrollY + ")");
}

// A phone's on-screen keyboard over the page, as a browser that keeps the window's
// size gives it: only the visual viewport shrinks (window.innerHeight stays). Set up
// before the page's scripts run; povveskKeyboard(px) brings up a keyboard px high
// (0 puts it away) and says so with the visual viewport's resize event.
const onScreenKeyboard = `(() => {
  const real = window.visualViewport;
  if (!real) return;
  const view = new EventTarget();
  let keyboard = 0;
  for (const name of ["width", "scale", "offsetLeft", "offsetTop", "pageLeft", "pageTop"]) {
    Object.defineProperty(view, name, { get: () => real[name] });
  }
  Object.defineProperty(view, "height", { get: () => real.height - keyboard });
  real.addEventListener("resize", () => view.dispatchEvent(new Event("resize")));
  real.addEventListener("scroll", () => view.dispatchEvent(new Event("scroll")));
  window.povveskKeyboard = (px) => {
    keyboard = px;
    view.dispatchEvent(new Event("resize"));
  };
  Object.defineProperty(window, "visualViewport", { value: view, configurable: true });
})();`;

// With the on-screen keyboard up over `keyboard` pixels of the window's bottom, the
// whole screen lies above it, and the window's height is what it was.
async function aboveKeyboard(page, what, keyboard) {
  const height = await page.evaluate("innerHeight");
  await page.evaluate("povveskKeyboard(" + keyboard + ")");
  await page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))");
  const box = await page.evaluate(rectOf("#screen"));
  const view = await page.evaluate("[innerHeight, visualViewport.height]");
  check(view[0] === height && view[1] === height - keyboard && box[1] >= 0 && box[1] + box[3] <= view[1] + 0.01 &&
      Math.abs(box[2] * 3 - box[3] * 4) <= 4,
    what + ": with an on-screen keyboard " + keyboard + " high over a window " + height + " high, the screen (" +
      box[2] + " x " + box[3] + " at " + box[1] + ") lies above it, in the " + view[1] + " left");
  await page.evaluate("povveskKeyboard(0)");
  await page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))");
}

async function tap(page, selector) {
  const r = await page.evaluate(rectOf(selector));
  const [x, y] = [r[0] + r[2] / 2, r[1] + r[3] / 2];
  await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
  await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

async function click(page, selector) {
  const r = await page.evaluate(rectOf(selector));
  const [x, y] = [r[0] + r[2] / 2, r[1] + r[3] / 2];
  await page.send("Input.dispatchMouseEvent", { type: "mousePressed", x, y, button: "left", buttons: 1, clickCount: 1 });
  await page.send("Input.dispatchMouseEvent", { type: "mouseReleased", x, y, button: "left", buttons: 0, clickCount: 1 });
}

// POVVESK_SCREENSHOTS=DIR keeps a picture of the window down to the end of what it
// shows (DIR/SHOT-SUFFIX.png), for the README.
async function screenshot(page, d, suffix) {
  if (!process.env.POVVESK_SCREENSHOTS || !d.shot) return;
  const bottom = await page.evaluate(
    "Math.max(...[...document.body.children].filter((e) => e.offsetParent).map((e) => e.getBoundingClientRect().bottom))");
  const clip = { x: 0, y: 0, width: d.width, height: Math.min(d.height, Math.ceil(bottom) + 8), scale: 1 };
  const shot = await page.send("Page.captureScreenshot", { format: "png", clip });
  fs.writeFileSync(path.join(process.env.POVVESK_SCREENSHOTS, d.shot + suffix + ".png"), Buffer.from(shot.data, "base64"));
}

async function onDevice(browser, base, d) {
  const what = d.name + " (" + d.width + " x " + d.height + (d.touch ? ", touch" : "") + ")";
  const folder = await downloadsInto(browser, d.name.replace(/\W+/g, "-"));
  const page = await browser.newPage(d.width, d.height);
  await page.send("Emulation.setDeviceMetricsOverride",
    { width: d.width, height: d.height, deviceScaleFactor: d.scale, mobile: d.mobile });
  if (d.touch) await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: "Date.now = () => " + frozenMs + ";" });
  if (d.mobile) await page.send("Page.addScriptToEvaluateOnNewDocument", { source: onScreenKeyboard });
  await page.goto(base + "/?file=small.inc");
  await page.waitFor(shows(prompts[0]), 30000, rowsText);
  await fitted(page, what + " at the first prompt");
  const note = await page.evaluate("document.getElementById('small').hidden ? null : document.getElementById('small').textContent");
  if (d.tiny) {
    check(note === "Too small to read: enlarge the window.", what + ": the page says the screen is too small to read: " + note);
    await page.close();
    return;
  }
  check(note === null, what + ": the screen is large enough to read (no note)");

  // The answers (the fifth typed 3009, then Backspace), each followed by Enter: whole
  // spheres in a ball 200 deep, which the 3D view shows from every side. On a touch
  // device each is text inserted into the page's input, as an on-screen keyboard does.
  const answers = ["1", "3", "200", "3", "300", "1", "30", "2"];
  const typed = ["1", "3", "200", "3", "3009", "1", "30", "2"];
  if (d.touch) {
    const hint = await page.evaluate("document.getElementById('hint').hidden ? null : document.getElementById('hint').textContent");
    check(hint === "Tap the screen to type.", what + ": the page says how to bring up the keyboard: " + hint);
    // A finger's drag over the screen is no tap: no keyboard.
    const r = await page.evaluate(rectOf("#screen"));
    const [x, y] = [r[0] + r[2] / 2, r[1] + r[3] / 2];
    await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
    await page.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: x + 60, y }] });
    await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const dragged = await page.evaluate("document.activeElement.id");
    check(dragged !== "keyboard", what + ": a drag over the screen does not bring up the keyboard: " + dragged);
    await tap(page, "#screen");
    await page.waitFor("document.getElementById('hint').hidden", 10000, "'the hint still shows'");
    if (d.mobile) {
      // The on-screen keyboard up: the window above it, a little over half as tall.
      await page.send("Emulation.setDeviceMetricsOverride",
        { width: d.width, height: Math.round(d.height * 0.55), deviceScaleFactor: d.scale, mobile: d.mobile });
      await page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))");
      await fitted(page, what + " with the on-screen keyboard up");
      const note = await page.evaluate("document.getElementById('small').hidden ? null : document.getElementById('small').textContent");
      check(d.width < d.height ? note === null : note === "Too small to read: turn the screen, or zoom in.",
        what + " with the on-screen keyboard up: " + (note || "readable"));
      await page.send("Emulation.setDeviceMetricsOverride",
        { width: d.width, height: d.height, deviceScaleFactor: d.scale, mobile: d.mobile });
      await page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))");
      await aboveKeyboard(page, what, Math.round(d.height * 0.45));
    }
    const focused = await page.evaluate("document.activeElement.id");
    check(focused === "keyboard", what + ": a tap on the screen focuses the page's input: " + focused);
    const kept = await page.evaluate(
      "(() => { const k = document.getElementById('keyboard'); return ['autocomplete', 'autocorrect', 'autocapitalize', 'spellcheck'].map((a) => k.getAttribute(a)); })()");
    check(JSON.stringify(kept) === JSON.stringify(["off", "off", "off", "false"]),
      what + ": the input is kept from autocompletion, autocorrection, capitals and suggestions: " + kept);
  } else {
    await click(page, "#screen");
    check((await page.evaluate("document.activeElement.id")) === "screen" &&
        (await page.evaluate("document.getElementById('keyboard').hidden")),
      what + ": a click gives the screen the focus; the input for an on-screen keyboard stays hidden");
  }
  check((await page.evaluate("povveskPage.waitsFor")) === "line",
    what + ": the program tells the page it waits for a line at the dialogue's prompt");
  for (let i = 0; i < typed.length; ++i) {
    await page.waitFor(shows(prompts[i]), 30000, rowsText);
    if (!d.touch) {
      await page.type(typed[i]);
      if (typed[i] !== answers[i]) await page.key("Backspace");
    } else if (i === 6) {
      // A keyboard that composes: "3" underlined, then "30" taken.
      await page.send("Input.imeSetComposition", { text: "3", selectionStart: 1, selectionEnd: 1 });
      await page.send("Input.insertText", { text: typed[i] });
    } else {
      await page.send("Input.insertText", { text: typed[i] });
      if (typed[i] !== answers[i]) {
        // Backspace as an on-screen keyboard gives it: a key that names nothing, and
        // the input's text one character shorter.
        await page.send("Input.dispatchKeyEvent",
          { type: "rawKeyDown", key: "Unidentified", windowsVirtualKeyCode: 229, commands: ["deleteBackward"] });
        await page.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Unidentified", windowsVirtualKeyCode: 229 });
      }
    }
    await page.key("Enter");
  }
  await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 60000, rowsText);
  await fitted(page, what + " at the prompt after the redraw");
  check((await page.evaluate("povveskPage.waitsFor")) === "key",
    what + ": the program tells the page it waits for one key at the prompt after the redraw");
  const keys = await page.evaluate("[...document.querySelectorAll('#keys button')].map((b) => b.textContent)");
  await screenshot(page, d, "");
  const others = await page.evaluate(
    "[...document.querySelectorAll('#status button, #status a')].filter((e) => e.offsetParent && !e.closest('#keys')).map((e) => e.textContent)");
  check(others.length === 0, what + ": while the program runs the page shows none of its own controls: " + others);
  if (d.touch) {
    const canvas = await page.evaluate(rectOf("#screen"));
    const buttons = await page.evaluate(
      "[...document.querySelectorAll('#keys button')].map((b) => { const r = b.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })");
    check(JSON.stringify(keys) === '["W","Q","R"]' &&
        buttons.every((r) => r[2] >= 44 && r[3] >= 44 && r[1] >= canvas[1] + canvas[3] && r[1] + r[3] <= d.height),
      what + ": buttons for the prompt's keys, large enough to tap, below the screen: " + keys + " " + JSON.stringify(buttons));
    await tap(page, "#keys button[data-key=W]");
  } else {
    check(keys.length === 0 && (await page.evaluate("document.getElementById('keys').hidden")),
      what + ": no buttons for the keys on a desktop");
    await page.type("W");
  }
  await page.waitFor(messageText + ".includes('ended')", 30000, messageText);
  const file = await downloaded(folder, "small.inc", 30000);
  const want = expected(d.name.replace(/\W+/g, "-") + "-expected.inc",
    [...answers.map((a) => "line:" + a), "key:" + "W".charCodeAt(0)]);
  check(file !== null && Buffer.compare(file, want) === 0,
    what + ": the downloaded small.inc equals the native program's file for that second (" + want.length + " bytes)");
  await page.waitFor("document.getElementById('keys').hidden", 10000, messageText);
  await fitted(page, what + " after W");

  // The page's controls: a finger's size on a touch device, inside the window, below
  // the screen.
  const controls = await page.evaluate(`(() => {
    const screen = document.getElementById("screen").getBoundingClientRect();
    return [...document.querySelectorAll("#status button, #status a")].filter((e) => e.offsetParent).map((e) => {
      const r = e.getBoundingClientRect();
      return { name: e.textContent, tall: r.height, wide: r.width, clear: r.top >= screen.bottom,
        inside: r.left >= 0 && r.right <= innerWidth && r.bottom <= innerHeight };
    });
  })()`);
  check(controls.length === 5 && controls.every((c) => c.clear && c.inside && (!d.touch || (c.tall >= 44 && c.wide >= 44))),
    what + ": the page's controls are inside the window, below the screen" + (d.touch ? ", at least 44 x 44" : "") +
      ": " + controls.map((c) => c.name + " " + Math.round(c.wide) + "x" + Math.round(c.tall)).join(", "));

  // The 3D view, inside the window once scrolled to, turned by a drag.
  const view = "[...document.querySelectorAll('#message button')].find((b) => b.textContent === 'View in 3D')";
  await page.evaluate(view + ".setAttribute('data-view', '')");
  if (d.touch) await tap(page, "#message button[data-view]");
  else await click(page, "#message button[data-view]");
  await page.waitFor("window.povvesk3d && window.povvesk3d.frames > 0", 60000, messageText);
  await page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))");
  const box = await page.evaluate(rectOf("#view3d canvas"));
  check(box[0] >= 0 && box[1] >= -0.5 && box[0] + box[2] <= d.width + 0.5 && box[1] + box[3] <= d.height + 0.5,
    what + ": the 3D view, " + box[2] + " x " + box[3] + ", is inside the window at " + box[0] + ", " + box[1]);
  const seen = await page.evaluate(canvasSeen);
  check(seen.lit > seen.pixels * 0.05, what + ": the 3D view shows the spheres (" + seen.lit + " of " + seen.pixels +
    " pixels lit)");
  const [cx, cy] = [box[0] + box[2] / 2, box[1] + box[3] / 2];
  if (d.touch) {
    const touch = (type, points) => page.send("Input.dispatchTouchEvent", { type, touchPoints: points });
    await touch("touchStart", [{ x: cx, y: cy }]);
    for (let i = 1; i <= 5; ++i) await touch("touchMove", [{ x: cx - 20 * i, y: cy + 5 * i }]);
    await touch("touchEnd", []);
  } else {
    const mouse = (type, x, y, buttons) =>
      page.send("Input.dispatchMouseEvent", { type, x, y, button: "left", buttons, clickCount: 1 });
    await mouse("mousePressed", cx, cy, 1);
    for (let i = 1; i <= 5; ++i) await mouse("mouseMoved", cx + 20 * i, cy + 5 * i, 1);
    await mouse("mouseReleased", cx + 100, cy + 25, 0);
  }
  await page.waitFor("(" + canvasSeen + ").sum !== " + seen.sum, 30000, "window.povvesk3d.frames");
  const turned = await page.evaluate(canvasSeen);
  check(turned.lit > turned.pixels * 0.05,
    what + ": a " + (d.touch ? "finger's" : "mouse") + " drag turns the packing, still in view (" + turned.lit + " of " +
      turned.pixels + " pixels lit)");
  if (d.touch) await screenshot(page, d, "-3d");
  if (d.mobile) {
    // The phone turned: the 3D view follows, still no larger than the window.
    await page.send("Emulation.setDeviceMetricsOverride",
      { width: d.height, height: d.width, deviceScaleFactor: d.scale, mobile: d.mobile });
    await page.waitFor("(() => { const c = document.querySelector('#view3d canvas');" +
      " return c.clientWidth <= innerWidth && c.clientHeight <= innerHeight && c.clientWidth !== " + box[2] + "; })()",
      10000, "(() => { const c = document.querySelector('#view3d canvas'); return c.clientWidth + ' x ' + c.clientHeight; })()");
    const turnedBox = await page.evaluate(rectOf("#view3d canvas"));
    check(turnedBox[2] <= d.height && turnedBox[3] <= d.width && turnedBox[2] !== box[2],
      what + ": turned to " + d.height + " x " + d.width + ", the 3D view follows: " + turnedBox[2] + " x " + turnedBox[3]);
  }
  check(page.errors.length === 0, what + ": no errors in the page " + page.errors.join("; "));
  await page.close();
}

// A palette in the address: the texture colours of the native program's file with the
// same --palette, and the again link carries it.
async function paletted(browser, base) {
  const what = "a palette in the address";
  const folder = await downloadsInto(browser, "paletted");
  const options = [["seed", "99"], ["textures", "2"], ["spheres", "50"], ["palette", "#ff8000,#3366cc"]];
  const query = "?file=p.inc&" + options.map(([n, v]) => n + "=" + encodeURIComponent(v)).join("&");
  const page = await openPage(browser, base, query);
  await returns(page, null, what);
  const file = await writeAndDownload(browser, page, folder, "p.inc");
  const want = batch("p.inc", options);
  check(want.includes("color rgb <1,0.501961,0>") && file !== null && Buffer.compare(file, want) === 0,
    what + ": the download equals povvesk --batch's file with --palette (" + want.length + " bytes)");
  const link = await againLink(page);
  check(link !== null && Object.fromEntries(link.pairs).palette === "#ff8000,#3366cc",
    what + ": the again link carries it: " + (link && link.href));
  if (link) await reopen(browser, base, what, link, "p.inc", want);
  check(page.errors.length === 0, what + ": no errors in the page " + page.errors.join("; "));
  await page.close();
}

async function address(browser, base) {
  await seeded(browser, base);
  await paletted(browser, base);
  await redone(browser, base);
  await gaveUp(browser, base);
  for (const c of wrongAddresses) await wrongAddress(browser, base, c);
  await notASetting(browser, base);
}

(async () => {
  if (!args.page || !fs.existsSync(path.join(args.page, "povvesk.wasm"))) {
    skip("the web page is not built (./web.sh --build makes build-web/page/)");
  }
  if (!args.chromium) skip("chromium not found (Debian: chromium)");
  fs.rmSync(args.scratch, { recursive: true, force: true });
  fs.mkdirSync(args.scratch, { recursive: true });
  const server = await serve(path.resolve(args.page));
  const base = "http://127.0.0.1:" + server.address().port;
  // WebGL without a GPU: Chromium's own software renderer, SwiftShader.
  const browser = Browser.launch(args.chromium, path.join(args.scratch, "profile"),
    args.group === "view3d" || args.group === "devices" ? ["--enable-unsafe-swiftshader", "--use-angle=swiftshader"] : []);
  if (!(await browser.ready())) {
    server.close();
    skip("Chromium does not start here: " + browser.stderr.split("\n").slice(-3).join(" "));
  }
  try {
    if (args.group === "files") {
      for (const c of fileCases) await writes(browser, base, c);
    } else if (args.group === "view3d") {
      await view3d(browser, base);
      await view3dMany(browser, base);
    } else if (args.group === "devices") {
      for (const d of devices) await onDevice(browser, base, d);
    } else if (args.group === "address") {
      await address(browser, base);
    } else {
      for (const c of endingCases) await ends(browser, base, c);
    }
  } catch (e) {
    failures.push(String(e.stack || e));
    console.log("FAIL " + (e.stack || e));
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures.length ? failures.length + " failed" : "all passed");
  process.exit(failures.length ? 1 : 0);
})();
