// SPDX-License-Identifier: MIT
// The game's platform in a browser, linked as a JS library over the GLUT and
// immediate-mode GL that the toolchain emulates. It keeps the emulation's
// window and drawing, and replaces what does not behave as on the desktop:
//
// - polygons: the immediate-mode emulation draws no GL_POLYGON; a convex
//   polygon is drawn as a triangle fan with the same vertices instead;
// - pacing: the idle callback runs once an animation frame while it is
//   registered (the game's idle callback runs a tick for every millisecond
//   since its last, and takes itself off at rest), then the frame is drawn
//   if the game asked for it; with no idle callback and nothing to draw, no
//   frame is asked for, and while the page is hidden nothing runs;
// - input: Pointer Events on the canvas, so a mouse, a finger or a pen all
//   play. The primary pointer's buttons reach the mouse callback (a finger
//   or a pen's contact as the left button), its moves the motion callback,
//   in drawing-buffer pixels whatever size the canvas is shown at. The
//   pointer is captured, so a drag that leaves the canvas ends where it is
//   released; other pointers are ignored while one is down. A cancelled
//   pointer (the system took the touch for a gesture of its own) ends the
//   drag without a shot;
// - no WebGL: the game does not start, and the page is told so;
// - exit: the game's exit ends the game in the page (no more ticks, input
//   ignored, the page shows it) instead of throwing out of a listener;
// - keys: the keyboard callback gets the character typed, so Caps Lock and
//   Shift give upper case as on the desktop;
// - clock: whole milliseconds of a monotonic clock from the start, stopped
//   while the page is hidden.
//
// The page may set Module.onGameEnded, called once when the game ends, and
// Module.onNoWebGL, called when the game cannot start for want of WebGL.
// Module.tumbrixPlatform exposes counters for the page's tests.

// What the toolchain's own libraries define, kept to call from ours.
var tumbrixOwn = {
  glBegin: LibraryManager.library['glBegin'],
  glBeginDeps: LibraryManager.library['glBegin__deps'],
  glutGet: LibraryManager.library['glutGet'],
  glutCreateWindow: LibraryManager.library['glutCreateWindow'],
};

mergeInto(LibraryManager.library, {
  $tumbrixOwnGlBegin: tumbrixOwn.glBegin,
  $tumbrixOwnGlBegin__deps: tumbrixOwn.glBeginDeps,
  $tumbrixOwnGlutGet: tumbrixOwn.glutGet,
  $tumbrixOwnGlutGet__deps: ['$GLUT'],
  $tumbrixOwnGlutCreateWindow: tumbrixOwn.glutCreateWindow,
  $tumbrixOwnGlutCreateWindow__deps: ['$GLUT', '$Browser'],

  $TumbrixPlatform__deps: ['$GLUT', '$Browser', 'tumbrix_cancel_drag'],
  $TumbrixPlatform: {
    startMs: 0,
    hiddenMs: 0,      // total time hidden so far
    hiddenSince: -1,  // when the page was hidden, or -1 while shown
    lastMs: 0,        // the clock's last reading
    ended: false,
    framePending: false,
    redisplay: false,  // the game asked for a frame to be drawn
    pointerId: null,   // the pointer whose buttons are down, if any
    // Counters for tests, read from outside the game.
    clockReads: 0,
    idleCalls: 0,
    frames: 0,

    // Milliseconds since the start, not counting time hidden; an int.
    now: function() {
      var P = TumbrixPlatform;
      P.clockReads++;
      var t = P.hiddenSince >= 0 ? P.hiddenSince : performance.now();
      // Never back, not even by a rounding of the hidden time.
      P.lastMs = Math.max(P.lastMs, Math.floor(t - P.startMs - P.hiddenMs));
      return P.lastMs | 0;
    },

    // Whether the game has an idle callback: a ball moves.
    idleRegistered: function() { return !!GLUT.idleFunc; },

    runnable: function() {
      var P = TumbrixPlatform;
      return !P.ended && P.hiddenSince < 0;
    },

    requestFrame: function() {
      var P = TumbrixPlatform;
      if (P.framePending || !P.runnable()) return;
      P.framePending = true;
      requestAnimationFrame(P.onFrame);
    },

    // One animation frame: the idle callback, then the frame drawn if asked
    // for, the ticks' last included.
    onFrame: function() {
      var P = TumbrixPlatform;
      if (!P.runnable()) {
        P.framePending = false;
        return;
      }
      // Requests from inside the frame are for the next: decided below.
      if (GLUT.idleFunc) {
        P.idleCalls++;
        {{{ makeDynCall('v', 'GLUT.idleFunc') }}}();
      }
      if (P.redisplay && GLUT.displayFunc) {
        P.redisplay = false;
        P.frames++;
        Browser.mainLoop.runIter(function() {
          {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
        });
      }
      P.framePending = false;
      if (GLUT.idleFunc || P.redisplay) P.requestFrame();
    },

    onVisibility: function() {
      var P = TumbrixPlatform;
      if (document.visibilityState == 'hidden') {
        if (P.hiddenSince < 0) P.hiddenSince = performance.now();
      } else if (P.hiddenSince >= 0) {
        P.hiddenMs += performance.now() - P.hiddenSince;
        P.hiddenSince = -1;
        if (GLUT.idleFunc || P.redisplay) P.requestFrame();
      }
    },

    end: function() {
      var P = TumbrixPlatform;
      if (P.ended) return;
      P.ended = true;
      GLUT.buttons = 0;
      P.pointerId = null;
      if (Module['onGameEnded']) Module['onGameEnded']();
    },

    // Runs an input callback unless the game has ended; an exit from inside
    // it ends the game quietly.
    deliver: function(f) {
      if (TumbrixPlatform.ended) return;
      try {
        f();
      } catch (e) {
        if (e !== 'unwind') throw e;
      }
    },

    // Takes the pointer's position in drawing-buffer pixels from the top
    // left, whatever size the canvas is shown at; returns whether it moved.
    takePosition: function(event) {
      var canvas = Module['canvas'];
      var r = canvas.getBoundingClientRect();
      var x = (event.clientX - r.left) * (canvas.width / r.width);
      var y = (event.clientY - r.top) * (canvas.height / r.height);
      var moved = x != Browser.mouseX || y != Browser.mouseY;
      Browser.mouseX = x;
      Browser.mouseY = y;
      return moved;
    },

    // A DOM button's bit in the event's buttons (left, middle, right); the
    // DOM numbers the buttons as GLUT does.
    buttonBits: [1, 4, 2],

    // Press, move and release of the pointer that is down, or of a primary
    // pointer that presses on the canvas. A mouse's further buttons come as
    // moves with a button, each delivered as its own press or release.
    onPointer: function(event) {
      var P = TumbrixPlatform;
      if (P.ended) return;
      if (P.pointerId === null) {
        if (event.type != 'pointerdown' || !event.isPrimary) return;
        P.pointerId = event.pointerId;
        try {
          Module['canvas'].setPointerCapture(event.pointerId);
        } catch (e) {
          // A pointer the browser no longer knows: its release comes anyway.
        }
      } else if (event.pointerId !== P.pointerId) {
        return;
      }
      P.deliver(function() {
        var moved = P.takePosition(event);
        var b = event.button;
        if (b >= 0 && b <= 2) {
          var down = (event.buttons & P.buttonBits[b]) != 0;
          if (down) {
            GLUT.buttons |= 1 << b;
          } else {
            GLUT.buttons &= ~(1 << b);
          }
          if (!GLUT.mouseFunc) return;
          GLUT.saveModifiers(event);
          {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(
              b, down ? 0 /* GLUT_DOWN */ : 1 /* GLUT_UP */, Browser.mouseX,
              Browser.mouseY);
        } else if (moved && GLUT.buttons != 0 && GLUT.motionFunc) {
          GLUT.saveModifiers(event);
          {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(Browser.mouseX,
                                                        Browser.mouseY);
        }
      });
      if (GLUT.buttons == 0) P.pointerId = null;
    },

    // The system took the pointer (a scroll, a zoom, a system gesture): the
    // drag ends without a shot, since its release never came.
    onPointerCancel: function(event) {
      var P = TumbrixPlatform;
      if (event.pointerId !== P.pointerId) return;
      var left = (GLUT.buttons & 1) != 0;
      P.pointerId = null;
      GLUT.buttons = 0;
      if (left) P.deliver(function() { _tumbrix_cancel_drag(); });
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
    Module['tumbrixPlatform'] = P;
    var canvas = Module['canvas'];
    ['pointerdown', 'pointermove', 'pointerup'].forEach(function(type) {
      canvas.addEventListener(type, P.onPointer);
    });
    canvas.addEventListener('pointercancel', P.onPointerCancel);
    window.addEventListener('keypress', P.onKeyPress, true);
    document.addEventListener('visibilitychange', P.onVisibility);
    P.onVisibility();
  },

  // Without a GL context the game cannot draw: it stops here, before its
  // first GL call, and registers no callback.
  glutCreateWindow__deps: ['$TumbrixPlatform', '$tumbrixOwnGlutCreateWindow'],
  glutCreateWindow: function(name) {
    var id = tumbrixOwnGlutCreateWindow(name);
    if (id) return id;
    TumbrixPlatform.ended = true;
    if (Module['onNoWebGL']) Module['onNoWebGL']();
    throw 'unwind';
  },

  glutGet__deps: ['$TumbrixPlatform', '$tumbrixOwnGlutGet'],
  glutGet: function(type) {
    if (type == 700 /* GLUT_ELAPSED_TIME */) return TumbrixPlatform.now();
    return tumbrixOwnGlutGet(type);
  },

  glutIdleFunc__deps: ['$GLUT', '$TumbrixPlatform'],
  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
    if (func) TumbrixPlatform.requestFrame();
  },

  glutPostRedisplay__deps: ['$TumbrixPlatform'],
  glutPostRedisplay: function() {
    TumbrixPlatform.redisplay = true;
    TumbrixPlatform.requestFrame();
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
