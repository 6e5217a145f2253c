// The page's side of the web backend (display/web/web_backend.cpp), linked into the
// program's JavaScript. The page (run.js) gives the module `povveskPage`: the
// screen's frames (screen.js), the key queue, what the program waits for, and a beep.
mergeInto(LibraryManager.library, {
  povvesk_page_show: function (rgba, x0, y0, x1, y1, text, now) {
    var page = Module.povveskPage;
    // The canvas takes its pixels straight from the program's image, without a copy
    // (made again should the memory ever move).
    if (!page.image || page.image.data.buffer !== HEAPU8.buffer || page.image.data.byteOffset !== rgba) {
      page.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 480 * 4), 640, 480);
    }
    page.show(text ? UTF8ToString(text) : null, x1 > x0 && y1 > y0 ? [x0, y0, x1, y1] : null, now !== 0);
  },
  povvesk_page_key: function (name, size) {
    var key = Module.povveskPage.keys.shift();
    if (!key) return -1;
    stringToUTF8(key.key, name, size);
    return key.ctrl ? 1 : 0;
  },
  povvesk_page_wait_key: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      var page = Module.povveskPage;
      if (page.keys.length > 0) {
        wakeUp();
        return;
      }
      // A key wakes the program (keys.js calls keyWaiter), or the time given runs out.
      var timer = 0;
      var wake = function () {
        clearTimeout(timer);
        if (page.keyWaiter === wake) page.keyWaiter = null;
        wakeUp();
      };
      page.keyWaiter = wake;
      if (ms >= 0) timer = setTimeout(wake, ms);
    });
  },
  povvesk_page_yield: function () {
    // A message to ourselves comes back in the next turn of the event loop, after
    // input and painting, without the delay a timer would add. One channel serves
    // every turn.
    Asyncify.handleSleep(function (wakeUp) {
      var page = Module.povveskPage;
      if (!page.turns) {
        page.turns = new MessageChannel();
        page.turns.port1.onmessage = function () {
          var wake = page.turnWaiter;
          page.turnWaiter = null;
          if (wake) wake();
        };
      }
      page.turnWaiter = wakeUp;
      page.turns.port2.postMessage(0);
    });
  },
  povvesk_page_waiting: function (what) {
    Module.povveskPage.waiting(what);
  },
  povvesk_page_bell: function () {
    Module.povveskPage.bell();
  },
});
