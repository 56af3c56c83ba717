// SPDX-License-Identifier: MIT
// The game's platform in a browser, linked as a JS library over the GLUT and
// immediate-mode GL that the toolchain emulates. It keeps the emulation's
// window and drawing, and replaces what does not behave as on the desktop:
//
// - polygons: the immediate-mode emulation draws no GL_POLYGON; a convex
//   polygon is drawn as a triangle fan with the same vertices instead;
// - pacing: ticks run back to back, in slices of about half a millisecond
//   between which the page renders and takes input, while a ball moves or a
//   button is held; at rest they slow to one an animation frame; while the
//   page is hidden none run;
// - exit: the game's exit ends the game in the page (no more ticks, input
//   ignored, the page shows it) instead of throwing out of a listener;
// - motion: the motion callback gets the pointer's new position;
// - keys: the keyboard callback gets the character typed, so Caps Lock and
//   Shift give upper case as on the desktop;
// - clock: whole milliseconds of a monotonic clock from the start, stopped
//   while the page is hidden.
//
// The page may set Module.onGameEnded, called once when the game ends.
// Module.tumbrixPlatform exposes counters for the page's tests.

// What the toolchain's own libraries define, kept to call from ours.
var tumbrixOwn = {
  glBegin: LibraryManager.library['glBegin'],
  glBeginDeps: LibraryManager.library['glBegin__deps'],
  postRedisplay: LibraryManager.library['glutPostRedisplay'],
  glutGet: LibraryManager.library['glutGet'],
};

mergeInto(LibraryManager.library, {
  $tumbrixOwnGlBegin: tumbrixOwn.glBegin,
  $tumbrixOwnGlBegin__deps: tumbrixOwn.glBeginDeps,
  $tumbrixOwnPostRedisplay: tumbrixOwn.postRedisplay,
  $tumbrixOwnPostRedisplay__deps: ['$GLUT', '$Browser'],
  $tumbrixOwnGlutGet: tumbrixOwn.glutGet,
  $tumbrixOwnGlutGet__deps: ['$GLUT'],

  $TumbrixPlatform__deps: ['$GLUT', '$Browser'],
  $TumbrixPlatform: {
    // Longest run of ticks in one slice, in milliseconds.
    sliceMs: 0.5,
    startMs: 0,
    hiddenMs: 0,      // total time hidden so far
    hiddenSince: -1,  // when the page was hidden, or -1 while shown
    lastMs: 0,        // the clock's last reading
    ended: false,
    moving: false,    // the last tick asked for a redraw: something moves
    woken: false,     // input came since the last tick
    inTick: false,
    askedRedraw: false,
    slicePosted: false,
    framePending: false,
    channel: null,
    // Counters for tests, read from outside the game.
    clockReads: 0,
    ticks: 0,

    // Milliseconds since the start, not counting time hidden; an int.
    now: function() {
      var P = TumbrixPlatform;
      P.clockReads++;
      var t = P.hiddenSince >= 0 ? P.hiddenSince : performance.now();
      // Never back, not even by a rounding of the hidden time.
      P.lastMs = Math.max(P.lastMs, Math.floor(t - P.startMs - P.hiddenMs));
      return P.lastMs | 0;
    },

    // Ticks run back to back while anything moves or a button is held, and
    // the first tick after any input runs at once: a shot starts moving
    // there, not a frame later.
    busy: function() {
      var P = TumbrixPlatform;
      return P.moving || P.woken || GLUT.buttons != 0;
    },

    runnable: function() {
      var P = TumbrixPlatform;
      return GLUT.idleFunc && !P.ended && P.hiddenSince < 0;
    },

    tick: function() {
      var P = TumbrixPlatform;
      P.inTick = true;
      P.askedRedraw = false;
      P.woken = false;
      try {
        {{{ makeDynCall('v', 'GLUT.idleFunc') }}}();
      } finally {
        P.inTick = false;
      }
      P.moving = P.askedRedraw;
      P.ticks++;
    },

    // Arranges the next tick: a slice at once when busy, else at the next
    // animation frame.
    schedule: function() {
      var P = TumbrixPlatform;
      if (!P.runnable()) return;
      if (P.busy()) {
        if (!P.slicePosted) {
          P.slicePosted = true;
          P.channel.port2.postMessage(0);
        }
      } else if (!P.slicePosted && !P.framePending) {
        P.framePending = true;
        requestAnimationFrame(P.onFrame);
      }
    },

    onSlice: function() {
      var P = TumbrixPlatform;
      P.slicePosted = false;
      if (!P.runnable()) return;
      var until = performance.now() + P.sliceMs;
      do {
        P.tick();
      } while (P.runnable() && P.busy() && performance.now() < until);
      P.schedule();
    },

    onFrame: function() {
      var P = TumbrixPlatform;
      P.framePending = false;
      if (P.slicePosted || !P.runnable()) return;
      P.tick();
      P.schedule();
    },

    onVisibility: function() {
      var P = TumbrixPlatform;
      if (document.visibilityState == 'hidden') {
        if (P.hiddenSince < 0) P.hiddenSince = performance.now();
      } else if (P.hiddenSince >= 0) {
        P.hiddenMs += performance.now() - P.hiddenSince;
        P.hiddenSince = -1;
        P.schedule();
      }
    },

    end: function() {
      var P = TumbrixPlatform;
      if (P.ended) return;
      P.ended = true;
      GLUT.buttons = 0;
      if (Module['onGameEnded']) Module['onGameEnded']();
    },

    // Runs an input callback unless the game has ended; an exit from inside
    // it ends the game quietly. Input may start motion: tick soon.
    deliver: function(f) {
      var P = TumbrixPlatform;
      if (P.ended) return;
      try {
        f();
      } catch (e) {
        if (e !== 'unwind') throw e;
      }
      P.woken = true;
      P.schedule();
    },

    onMouseDown: function(event) {
      TumbrixPlatform.deliver(function() { GLUT.onMouseButtonDown(event); });
    },

    onMouseUp: function(event) {
      TumbrixPlatform.deliver(function() { GLUT.onMouseButtonUp(event); });
    },

    // As the emulation's handler, but passing the new position.
    onMouseMove: function(event) {
      TumbrixPlatform.deliver(function() {
        var lastX = Browser.mouseX;
        var lastY = Browser.mouseY;
        Browser.calculateMouseEvent(event);
        if (Browser.mouseX == lastX && Browser.mouseY == lastY) return;
        if (GLUT.buttons != 0 && GLUT.motionFunc) {
          event.preventDefault();
          GLUT.saveModifiers(event);
          {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(Browser.mouseX,
                                                        Browser.mouseY);
        }
      });
    },

    // The character typed, as the desktop's keyboard callback gets it: the
    // key press's character code, which Caps Lock and Shift make upper case.
    // Keys that type no single byte character are not delivered.
    onKeyPress: function(event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      var code = event.charCode;
      if (!code || code > 255) return;
      TumbrixPlatform.deliver(function() {
        if (!GLUT.keyboardFunc) return;
        event.preventDefault();
        GLUT.saveModifiers(event);
        {{{ makeDynCall('viii', 'GLUT.keyboardFunc') }}}(code, Browser.mouseX,
                                                         Browser.mouseY);
      });
    },
  },

  glBegin__deps: ['$tumbrixOwnGlBegin'],
  glBegin: function(mode) {
    tumbrixOwnGlBegin(mode == 0x9 /* GL_POLYGON */ ? 0x6 /* GL_TRIANGLE_FAN */
                                                   : mode);
  },

  glutInit__deps: ['$GLUT', '$TumbrixPlatform'],
  glutInit: function(argcp, argv) {
    var P = TumbrixPlatform;
    P.startMs = performance.now();
    P.channel = new MessageChannel();
    P.channel.port1.onmessage = P.onSlice;
    Module['tumbrixPlatform'] = P;
    window.addEventListener('keypress', P.onKeyPress, true);
    window.addEventListener('mousemove', P.onMouseMove, true);
    window.addEventListener('mousedown', P.onMouseDown, true);
    window.addEventListener('mouseup', P.onMouseUp, true);
    document.addEventListener('visibilitychange', P.onVisibility);
    P.onVisibility();
  },

  glutGet__deps: ['$TumbrixPlatform', '$tumbrixOwnGlutGet'],
  glutGet: function(type) {
    if (type == 700 /* GLUT_ELAPSED_TIME */) return TumbrixPlatform.now();
    return tumbrixOwnGlutGet(type);
  },

  glutIdleFunc__deps: ['$GLUT', '$TumbrixPlatform'],
  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
    TumbrixPlatform.schedule();
  },

  glutPostRedisplay__deps: ['$TumbrixPlatform', '$tumbrixOwnPostRedisplay'],
  glutPostRedisplay: function() {
    if (TumbrixPlatform.inTick) TumbrixPlatform.askedRedraw = true;
    tumbrixOwnPostRedisplay();
  },

  exit__deps: ['$TumbrixPlatform'],
  exit: function(status) {
    TumbrixPlatform.end();
    throw 'unwind';
  },
  proc_exit__deps: ['$TumbrixPlatform'],
  proc_exit: function(code) {
    TumbrixPlatform.end();
    throw 'unwind';
  },
});
