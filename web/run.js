// The run: the program's module started with the address's command line, the page
// object it talks to (web/library.js), and what the page says and offers when it ends.
import { commandLine } from "./address.js";
import { fit } from "./fit.js";
import { showKeys } from "./key_buttons.js";
import { setPage } from "./keys.js";
import { closeView, offer3d, offerAgain, offerFile } from "./offers.js";
import { makeScreen } from "./screen.js";

const canvas = document.getElementById("screen");
const message = document.getElementById("message");
const again = document.getElementById("again");

// What the program waits for, by the code web/web_backend.cpp gives.
const waits = ["", "key", "line"];

// The object the program's module gets as `povveskPage`: the screen, the queue of
// keys and what the program waits for; the program that runs now takes the keys.
export function makePage() {
  const p = makeScreen();
  Object.assign(p, {
    keys: [],
    keyWaiter: null,
    ended: false,
    // When the last key came (performance.now()), for the benchmark.
    keyAt: 0,
    waitsFor: "",
    waiting: function (what) {
      p.waitsFor = waits[what] || "";
      showKeys();
    },
  });
  setPage(p);
  return p;
}

function ended(page, name, status) {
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
    offerFile(name, bytes);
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
export function start() {
  const line = commandLine();
  message.textContent = line.notes.join(" ");
  again.hidden = true;
  closeView();
  run(line.name, line.options, line.notes);
}

function run(name, options, notes) {
  const page = makePage();
  window.povveskPage = page;
  const said = [];
  canvas.focus();
  const printErr = (text) => {
    said.push(text);
    console.warn(text);
  };
  povveskModule({ povveskPage: page, print: console.log, printErr: printErr }).then(function (module) {
    page.module = module;
    for (const argument of [...options, name]) module.ccall("povvesk_web_argument", null, ["string"], [argument]);
    return module.ccall("povvesk_web_main", "number", [], [], { async: true }).then(function (status) {
      if (status === 2 && options.length) {
        const why = said.join(" ").replace(/^povvesk: /, "");
        const told = [...notes, "From the address: " + why + ". The dialogue starts from the defaults."];
        message.textContent = told.join(" ");
        run(name, [], told);
        return;
      }
      ended(page, name, status);
    });
  }).catch(function (error) {
    page.ended = true;
    message.textContent = "The program failed in this browser: " + error;
    again.hidden = false;
  });
}
