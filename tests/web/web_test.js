// The web page in headless Chromium, driven through the DevTools protocol with the
// page's clock fixed: answers typed when their prompts show in the page's text, the
// downloaded file compared byte for byte with what povvesk_expect writes for the
// same answers under the same frozen clock, the canvas after the redraw compared
// pixel for pixel with the scripted screen's, and the ways a run ends.
//   node web_test.js GROUP --page DIR --expect POVVESK_EXPECT --faketime LIBFAKETIME
//                    --chromium CHROMIUM --scratch DIR
// GROUP is "files" or "endings". Exits 0 when all pass, 1 on a failure, 77 (skipped)
// when the page is not built or Chromium cannot start here, saying why.
"use strict";

const { execFileSync } = require("child_process");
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

async function openPage(browser, base, query = "") {
  const page = await browser.newPage(1400, 1100);
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: "Date.now = () => " + frozenMs + ";" });
  await page.goto(base + "/" + query);
  return page;
}

// Waits for the browser to finish the download of `name` into `folder`.
async function downloaded(folder, name, limitMs) {
  const file = path.join(folder, name);
  const deadline = Date.now() + limitMs;
  while (!fs.existsSync(file)) {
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

(async () => {
  if (!args.page || !fs.existsSync(path.join(args.page, "povvesk.wasm"))) {
    skip("the web page is not built (./web.sh --build makes build-web/page/)");
  }
  if (!args.chromium) skip("chromium not found (Debian: chromium)");
  fs.rmSync(args.scratch, { recursive: true, force: true });
  fs.mkdirSync(args.scratch, { recursive: true });
  const server = await serve(path.resolve(args.page));
  const base = "http://127.0.0.1:" + server.address().port;
  const browser = Browser.launch(args.chromium, path.join(args.scratch, "profile"));
  if (!(await browser.ready())) {
    server.close();
    skip("Chromium does not start here: " + browser.stderr.split("\n").slice(-3).join(" "));
  }
  try {
    if (args.group === "files") {
      for (const c of fileCases) await writes(browser, base, c);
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
