// The benchmarks' headless Chromium: a scratch folder for its profile, a folder served
// over HTTP, and everything taken down again afterwards.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { Browser, serve } = require("../tests/web/cdp.js");

// Serves `root` (a folder, or a function of the scratch folder that lays one out and
// gives it), starts Chromium with `flags`, and gives `body` the browser, the served
// folder's address and the folder; then closes both and removes the scratch folder,
// whatever `body` did.
async function inChromium(chromium, name, root, body, flags = []) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "povvesk-" + name + "-"));
  const served = typeof root === "function" ? root(scratch) : root;
  const server = await serve(served);
  const browser = Browser.launch(chromium, path.join(scratch, "profile"), flags);
  try {
    if (!(await browser.ready())) throw new Error("Chromium does not start: " + browser.stderr);
    return await body(browser, "http://127.0.0.1:" + server.address().port, served);
  } finally {
    await browser.close();
    server.close();
    try {
      // Chromium's helper processes may still be writing its profile for a moment.
      await fs.promises.rm(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {
      console.error("left behind: " + scratch + " (" + e.code + ")");
    }
  }
}

module.exports = { inChromium };
