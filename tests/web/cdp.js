// A small client of the Chrome DevTools Protocol, talking to a headless Chromium
// over the pipe of --remote-debugging-pipe (no port, no packages), and a static
// file server on the loopback address for the page.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");

class Browser {
  // Starts Chromium with its profile in `profile` (a scratch folder of the caller).
  static launch(executable, profile, extraArgs = []) {
    const args = [
      "--headless=new",
      "--remote-debugging-pipe",
      "--no-sandbox",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-gpu",
      "--disable-extensions",
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      "--user-data-dir=" + profile,
      ...extraArgs,
      "about:blank",
    ];
    const proc = spawn(executable, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    return new Browser(proc);
  }

  constructor(proc) {
    this.proc = proc;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = "";
    this.exited = new Promise((resolve) => proc.on("exit", resolve));
    proc.stderr.on("data", (d) => (this.stderr += d));
    let buffered = "";
    proc.stdio[4].on("data", (chunk) => {
      buffered += chunk.toString("utf8");
      let end;
      while ((end = buffered.indexOf("\0")) >= 0) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        this.dispatch(message);
      }
    });
    proc.on("exit", () => {
      for (const { reject } of this.pending.values()) reject(new Error("Chromium exited: " + this.stderr));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiter) return;
      if (message.error) waiter.reject(new Error(waiter.method + ": " + message.error.message));
      else waiter.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.proc.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  // Resolves with the first event `method` for which `accept(params)` holds.
  waitEvent(method, accept = () => true, sessionId = undefined) {
    return new Promise((resolve) => {
      const listener = (m) => {
        if (m.method === method && (!sessionId || m.sessionId === sessionId) && accept(m.params)) {
          this.listeners.splice(this.listeners.indexOf(listener), 1);
          resolve(m.params);
        }
      };
      this.listeners.push(listener);
    });
  }

  // Whether the browser answers at all (it may not start where it has no sandbox or
  // no shared memory).
  async ready() {
    const version = await Promise.race([
      this.send("Browser.getVersion"),
      this.exited.then(() => null),
      new Promise((resolve) => setTimeout(() => resolve(null), 60000)),
    ]);
    return version;
  }

  async newPage(width, height) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    await page.send("Emulation.setDeviceMetricsOverride", {
      width,
      height,
      deviceScaleFactor: 1,
      mobile: false,
    });
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send("Browser.close"), new Promise((r) => setTimeout(r, 5000))]);
    } catch (e) {
      // gone already
    }
    if (this.proc.exitCode === null) this.proc.kill("SIGKILL");
    await this.exited;
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.errors = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === "Runtime.exceptionThrown") this.errors.push(m.params.exceptionDetails.text);
      if (m.method === "Runtime.consoleAPICalled" && m.params.type === "error") {
        this.errors.push(m.params.args.map((a) => a.value).join(" "));
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async close() {
    await this.browser.send("Target.closeTarget", { targetId: this.targetId });
  }

  async goto(url) {
    const loaded = this.browser.waitEvent("Page.loadEventFired", () => true, this.sessionId);
    await this.send("Page.navigate", { url });
    await loaded;
  }

  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(expression + ": " + r.exceptionDetails.text);
    return r.result.value;
  }

  // Waits until `expression` is true in the page (looked at after every frame the
  // page paints); fails after `limitMs` with what `describe` gives then.
  async waitFor(expression, limitMs, describe = "document.getElementById('text').innerText") {
    const deadline = Date.now() + limitMs;
    for (;;) {
      if (await this.evaluate("!!(" + expression + ")")) return;
      if (Date.now() > deadline) {
        throw new Error("waited for " + expression + "; the page shows:\n" + (await this.evaluate(describe)));
      }
      await this.evaluate("new Promise((r) => requestAnimationFrame(() => setTimeout(r, 10)))");
    }
  }

  // One key as the keyboard gives it: name, and the character it types.
  // A key pressed and let go: `name` its DOM key name, `text` what it types (none
  // for a key that types nothing), `modifiers` the DevTools bits (2 Ctrl).
  async key(name, text, modifiers = 0) {
    const down = { type: text ? "keyDown" : "rawKeyDown", key: name, modifiers };
    if (text) down.text = text;
    if (name === "Enter") Object.assign(down, { type: "keyDown", text: "\r", code: "Enter", windowsVirtualKeyCode: 13 });
    await this.send("Input.dispatchKeyEvent", down);
    await this.send("Input.dispatchKeyEvent", { type: "keyUp", key: name, modifiers });
  }

  // Types `text`; "^U" in it (a caret and a capital letter) is Ctrl with that letter.
  async type(text) {
    for (const part of text.split(/(\^[A-Z])/)) {
      if (/^\^[A-Z]$/.test(part)) {
        await this.key(part[1].toLowerCase(), undefined, 2);
      } else {
        for (const ch of part) await this.key(ch, ch);
      }
    }
  }
}

// Serves the files of `root` on 127.0.0.1 at a free port; resolves with the server.
function serve(root) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(root, name === "/" ? "index.html" : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

module.exports = { Browser, Page, serve };
