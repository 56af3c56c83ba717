// SPDX-License-Identifier: MIT
// The game's platform in a browser, linked as a JS library over the GLUT and
// immediate-mode GL that the toolchain emulates. It keeps the emulation's
// window and drawing, and replaces what does not behave as on the desktop:
//
// - polygons: the immediate-mode emulation draws no GL_POLYGON; a convex
//   polygon is drawn as a triangle fan with the same vertices instead;
// - the drawing buffer: the game's window is the size it asked for (500 by
//   500), and glutGet answers that size whatever the canvas; the canvas's
//   buffer is its shown size in device pixels, kept so on every resize,
//   zoom or rotation, with the viewport set to the whole buffer and the
//   frame drawn again before the browser paints, so no blank frame shows;
// - lines: WebGL draws lines one device pixel wide at most, so GL_LINES
//   given by vertex positions alone are drawn as quads a whole number of
//   device pixels wide: one of the window's pixels rounded, and never less
//   than one CSS pixel;
// - pacing: the idle callback runs once an animation frame while it is
//   registered (the game's idle callback runs a tick for every millisecond
//   since its last, and takes itself off at rest), then the frame is drawn
//   if the game asked for it; with no idle callback and nothing to draw, no
//   frame is asked for, and while the page is hidden nothing runs;
// - input: Pointer Events on the canvas, so a mouse, a finger or a pen all
//   play. The primary pointer's buttons reach the mouse callback (a finger
//   or a pen's contact as the left button), its moves the motion callback,
//   in the window's pixels whatever size the canvas is shown at. The
//   pointer is captured, so a drag that leaves the canvas ends where it is
//   released; other pointers are ignored while one is down. A cancelled
//   pointer (the system took the touch for a gesture of its own) ends the
//   drag without a shot;
// - the keyboard's aim: on the focused canvas the arrow keys move an aim
//   point from the cue ball (with Shift in larger steps), Enter or Space
//   shoots and Esc takes the aim back. It is a drag in the window's pixels,
//   handed to the game as the pointer's would be: the left button pressed
//   at the cue ball's centre, a motion to each new aim point and the
//   release at the last, so its shot, its record and its link are those of
//   the same drag by mouse; taking it back ends the drag as a cancelled
//   pointer does. These keys are the table's: none reaches the game's
//   keyboard callback, nor scrolls the page;
// - no WebGL: the game does not start, and the page is told so;
// - exit: the game's exit ends the game in the page (no more ticks, input
//   ignored, the page shows it) instead of throwing out of a listener;
// - keys: the keyboard callback gets the character typed, so Caps Lock and
//   Shift give upper case as on the desktop;
// - clock: whole milliseconds of a monotonic clock from the start, stopped
//   while the page is hidden.
//
// The page may set Module.onGameEnded, called once when the game ends,
// Module.onNoWebGL, called when the game cannot start for want of WebGL,
// and Module.onFirstFrame, called once the first frame is drawn.
// Module.tumbrixPlatform exposes counters for the page's tests.

// What the toolchain's own libraries define, kept to call from ours.
var tumbrixOwn = {
  glBegin: LibraryManager.library['glBegin'],
  glBeginDeps: LibraryManager.library['glBegin__deps'],
  glEnd: LibraryManager.library['glEnd'],
  glutGet: LibraryManager.library['glutGet'],
  glutCreateWindow: LibraryManager.library['glutCreateWindow'],
};

mergeInto(LibraryManager.library, {
  $tumbrixOwnGlBegin: tumbrixOwn.glBegin,
  $tumbrixOwnGlBegin__deps: tumbrixOwn.glBeginDeps,
  $tumbrixOwnGlEnd: tumbrixOwn.glEnd,
  $tumbrixOwnGlEnd__deps: ['$GLImmediateSetup'],
  $tumbrixOwnGlutGet: tumbrixOwn.glutGet,
  $tumbrixOwnGlutGet__deps: ['$GLUT'],
  $tumbrixOwnGlutCreateWindow: tumbrixOwn.glutCreateWindow,
  $tumbrixOwnGlutCreateWindow__deps: ['$GLUT', '$Browser'],

  $TumbrixPlatform__deps: ['$GLUT', '$Browser', '$GL', '$GLImmediateSetup',
                            'tumbrix_cancel_drag', 'tumbrix_ball'],
  $TumbrixPlatform: {
    // The game's window, as it asked for it, and the aim line's width in
    // device pixels.
    windowWidth: 500,
    windowHeight: 500,
    lineWidth: 1,
    viewport: null,  // GL's, kept here to read without a query
    startMs: 0,
    hiddenMs: 0,      // total time hidden so far
    hiddenSince: -1,  // when the page was hidden, or -1 while shown
    lastMs: 0,        // the clock's last reading
    ended: false,
    framePending: false,
    redisplay: false,  // the game asked for a frame to be drawn
    pointerId: null,   // the pointer whose buttons are down, if any
    keyAim: null,      // the keyboard's aim point, [x, y], while it aims
    // Counters for tests, read from outside the game.
    clockReads: 0,
    idleCalls: 0,
    frames: 0,
    resizes: 0,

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
      if (P.redisplay) P.draw();
      P.framePending = false;
      if (GLUT.idleFunc || P.redisplay) P.requestFrame();
    },

    // Draws the frame now, taking the game's request for one.
    draw: function() {
      var P = TumbrixPlatform;
      if (!GLUT.displayFunc) return;
      P.redisplay = false;
      P.frames++;
      Browser.mainLoop.runIter(function() {
        {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
      });
      if (P.frames == 1 && Module['onFirstFrame']) Module['onFirstFrame']();
    },

    // Gives the canvas a buffer of width by height device pixels, the
    // viewport all of it and the aim line its width; when the size changed
    // and redraw is set, draws the frame into it at once. A new size clears
    // the buffer, so the frame is drawn before the browser next paints.
    fitBuffer: function(width, height, redraw) {
      var P = TumbrixPlatform;
      var canvas = Module['canvas'];
      width = Math.max(1, width);
      height = Math.max(1, height);
      P.lineWidth = Math.max(Math.ceil(devicePixelRatio),
                             Math.round(width / P.windowWidth), 1);
      if (canvas.width == width && canvas.height == height) return;
      canvas.width = width;
      canvas.height = height;
      P.setViewport(0, 0, width, height);
      P.resizes++;
      if (redraw) P.draw();
    },

    setViewport: function(x, y, width, height) {
      TumbrixPlatform.viewport = [x, y, width, height];
      GLctx.viewport(x, y, width, height);
    },

    // Fits the buffer to the canvas's shown size in device pixels: its CSS
    // size times the ratio, rounded. box, when given, is the device-pixel
    // size the browser reports, the CSS size exactly as snapped to the
    // screen, taken when it is within a pixel of that product (an emulated
    // ratio may report CSS pixels there instead).
    fitShown: function(box, redraw) {
      var r = Module['canvas'].getBoundingClientRect();
      var w = r.width * devicePixelRatio, h = r.height * devicePixelRatio;
      var snapped = box && Math.abs(box.inlineSize - w) < 1 &&
          Math.abs(box.blockSize - h) < 1;
      TumbrixPlatform.fitBuffer(snapped ? box.inlineSize : Math.round(w),
                                snapped ? box.blockSize : Math.round(h),
                                redraw);
    },

    // Keeps the buffer at the canvas's shown size from the first frame on. A
    // resize observer reports a new size after layout and before paint, a
    // media query a new ratio (a zoom, a move to another screen) before the
    // frame's callbacks; either draws the frame at once.
    watchSize: function() {
      var P = TumbrixPlatform;
      var canvas = Module['canvas'];
      P.fitShown(null, false);
      if (typeof ResizeObserver != 'undefined') {
        var observer = new ResizeObserver(function(entries) {
          var e = entries[entries.length - 1];
          P.fitShown(e.devicePixelContentBoxSize &&
                     e.devicePixelContentBoxSize[0], true);
        });
        try {
          observer.observe(canvas, {box: 'device-pixel-content-box'});
        } catch (e) {
          observer.observe(canvas);
        }
      }
      var watchRatio = function() {
        matchMedia('(resolution: ' + devicePixelRatio + 'dppx)')
            .addEventListener('change', function() {
              P.fitShown(null, true);
              watchRatio();
            }, {once: true});
      };
      watchRatio();
    },

    // Draws the GL_LINES segments of a glBegin/glEnd pair whose vertices
    // have positions only as quads P.lineWidth device pixels wide, under
    // the present matrices and viewport: each segment's two ends offset to
    // either side, across the segment as the screen shows it. Lines whose
    // vertices carry more (a colour each, a texture coordinate) are left as
    // they are; a segment of no length draws nothing, as a line of no
    // length does.
    linesAsQuads: function() {
      var I = GLImmediate;
      if (I.rendererComponentPointer != 16 || !I.rendererComponents[I.VERTEX]) {
        return;
      }
      var n = I.vertexCounter >> 3;  // segments, of two 4-float vertices
      var v = I.vertexData.slice(0, n * 8);
      var m = I.matrix[0], p = I.matrix[1];
      var vp = TumbrixPlatform.viewport;
      // x and y in device pixels of a point (x, y, z, w) in object units.
      var screen = function(x, y, z, w) {
        var c = [0, 0, 0, 0];
        for (var i = 0; i < 4; i++) {
          var e = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i] * w;
          for (var k = 0; k < 4; k++) c[k] += p[4 * i + k] * e;
        }
        return [vp[0] + (c[0] / c[3] + 1) * vp[2] / 2,
                vp[1] + (c[1] / c[3] + 1) * vp[3] / 2];
      };
      var half = TumbrixPlatform.lineWidth / 2;
      var out = 0;
      for (var s = 0; s < n; s++) {
        var a = v.subarray(8 * s, 8 * s + 4), b = v.subarray(8 * s + 4, 8 * s + 8);
        var sa = screen(a[0], a[1], a[2], a[3]);
        var sb = screen(b[0], b[1], b[2], b[3]);
        var dx = sb[0] - sa[0], dy = sb[1] - sa[1];
        var len = Math.hypot(dx, dy);
        // How an object unit in x and in y moves the point on the screen, at
        // a: the map's derivative, inverted below.
        var ex = screen(a[0] + 1, a[1], a[2], a[3]);
        var ey = screen(a[0], a[1] + 1, a[2], a[3]);
        var j00 = ex[0] - sa[0], j10 = ex[1] - sa[1];
        var j01 = ey[0] - sa[0], j11 = ey[1] - sa[1];
        var det = j00 * j11 - j01 * j10;
        if (!(len > 0) || !(det != 0)) continue;
        // Half the width across the segment on the screen, in object units.
        var nx = -dy / len * half, ny = dx / len * half;
        var ox = (j11 * nx - j01 * ny) / det, oy = (j00 * ny - j10 * nx) / det;
        var corners = [[a, 1], [a, -1], [b, 1], [a, -1], [b, -1], [b, 1]];
        for (var c = 0; c < 6; c++) {
          var q = corners[c][0], side = corners[c][1];
          I.vertexData[out++] = q[0] + side * ox;
          I.vertexData[out++] = q[1] + side * oy;
          I.vertexData[out++] = q[2];
          I.vertexData[out++] = q[3];
        }
      }
      I.vertexCounter = out;
      I.mode = 0x4;  // GL_TRIANGLES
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
      P.keyAim = null;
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

    // Takes the pointer's position in the window's pixels from the top
    // left, whatever size the canvas is shown at; returns whether it moved.
    takePosition: function(event) {
      var P = TumbrixPlatform;
      var r = Module['canvas'].getBoundingClientRect();
      var x = (event.clientX - r.left) * (P.windowWidth / r.width);
      var y = (event.clientY - r.top) * (P.windowHeight / r.height);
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
        // The pointer takes the drag over from the keyboard.
        if (P.keyAim) P.takeKeyAimBack();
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

    // The keyboard's aim, on the focused canvas: the arrow keys' steps in
    // window pixels, without and with Shift.
    keySteps: [2, 20],
    arrows: {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1],
             ArrowDown: [0, 1]},

    // Hands the game a left button's press (down) or release at the
    // keyboard's aim point, or a motion to it (down null).
    keyInput: function(event, down) {
      var P = TumbrixPlatform;
      var x = P.keyAim[0], y = P.keyAim[1];
      Browser.mouseX = x;
      Browser.mouseY = y;
      P.deliver(function() {
        GLUT.saveModifiers(event);
        if (down === null) {
          if (GLUT.motionFunc) {
            {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(x, y);
          }
          return;
        }
        if (down) {
          GLUT.buttons |= 1;
        } else {
          GLUT.buttons &= ~1;
        }
        {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(
            0 /* GLUT_LEFT_BUTTON */, down ? 0 /* GLUT_DOWN */ : 1 /* GLUT_UP */,
            x, y);
      });
    },

    // The drag the keyboard began ends without a shot.
    takeKeyAimBack: function() {
      var P = TumbrixPlatform;
      P.keyAim = null;
      GLUT.buttons &= ~1;
      P.deliver(function() { _tumbrix_cancel_drag(); });
    },

    onTableKey: function(event) {
      var P = TumbrixPlatform;
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      var key = event.key;
      var arrow = P.arrows[key];
      var shoot = key == 'Enter' || key == ' ';
      var back = key == 'Escape';
      if (!arrow && !shoot && !back) return;
      event.preventDefault();
      // No aim while the game has ended, a pointer is down, or the game
      // takes no pointer input (a replay runs).
      if (P.ended || P.pointerId !== null || !GLUT.mouseFunc) return;
      if (back) {
        if (P.keyAim) P.takeKeyAimBack();
      } else if (shoot) {
        if (!P.keyAim) return;
        P.keyInput(event, false);
        P.keyAim = null;
      } else {
        var step = P.keySteps[event.shiftKey ? 1 : 0];
        if (!P.keyAim) {
          // The cue ball's centre, to the window's nearest pixel: the table
          // shows -100 to 100 across the window, y up.
          var cx = _tumbrix_ball(0, 0), cy = _tumbrix_ball(0, 1);
          P.keyAim = [Math.round((cx + 100) / 200 * P.windowWidth),
                      Math.round((100 - cy) / 200 * P.windowHeight)];
          P.keyInput(event, true);
          if (!P.keyAim) return;  // the press ended the game
        }
        // The aim point stays on the table.
        var x = Math.min(Math.max(P.keyAim[0] + arrow[0] * step, 0),
                         P.windowWidth);
        var y = Math.min(Math.max(P.keyAim[1] + arrow[1] * step, 0),
                         P.windowHeight);
        if (x == P.keyAim[0] && y == P.keyAim[1]) return;
        P.keyAim = [x, y];
        P.keyInput(event, null);
      }
    },

    // The canvas loses the focus: the keyboard's aim goes with it.
    onTableBlur: function() {
      var P = TumbrixPlatform;
      if (P.keyAim) P.takeKeyAimBack();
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

  // The game sets its viewport in its window's pixels (its reshape: the
  // table's square of the 500 by 500 window, all of it): in the buffer's
  // device pixels it is as much of the buffer.
  glViewport__deps: ['$TumbrixPlatform'],
  glViewport: function(x, y, width, height) {
    var P = TumbrixPlatform;
    var canvas = Module['canvas'];
    var sx = canvas.width / P.windowWidth, sy = canvas.height / P.windowHeight;
    P.setViewport(Math.round(x * sx), Math.round(y * sy),
                  Math.round(width * sx), Math.round(height * sy));
  },

  glEnd__deps: ['$tumbrixOwnGlEnd', '$TumbrixPlatform'],
  glEnd: function() {
    if (GLImmediate.mode == 0x1 /* GL_LINES */) TumbrixPlatform.linesAsQuads();
    tumbrixOwnGlEnd();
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
    canvas.addEventListener('keydown', P.onTableKey);
    canvas.addEventListener('blur', P.onTableBlur);
    window.addEventListener('keypress', P.onKeyPress, true);
    document.addEventListener('visibilitychange', P.onVisibility);
    P.onVisibility();
  },

  // Without a GL context the game cannot draw: it stops here, before its
  // first GL call, and registers no callback.
  glutCreateWindow__deps: ['$TumbrixPlatform', '$tumbrixOwnGlutCreateWindow'],
  glutCreateWindow: function(name) {
    var id = tumbrixOwnGlutCreateWindow(name);
    if (id) {
      // A new context's viewport is its canvas's buffer.
      var canvas = Module['canvas'];
      TumbrixPlatform.viewport = [0, 0, canvas.width, canvas.height];
      return id;
    }
    TumbrixPlatform.ended = true;
    if (Module['onNoWebGL']) Module['onNoWebGL']();
    throw 'unwind';
  },

  glutGet__deps: ['$TumbrixPlatform', '$tumbrixOwnGlutGet'],
  glutGet: function(type) {
    var P = TumbrixPlatform;
    if (type == 700 /* GLUT_ELAPSED_TIME */) return P.now();
    if (type == 102 /* GLUT_WINDOW_WIDTH */) return P.windowWidth;
    if (type == 103 /* GLUT_WINDOW_HEIGHT */) return P.windowHeight;
    return tumbrixOwnGlutGet(type);
  },

  // The window's size is the game's; the canvas keeps its own buffer.
  glutInitWindowSize__deps: ['$GLUT', '$TumbrixPlatform'],
  glutInitWindowSize: function(width, height) {
    GLUT.initWindowWidth = TumbrixPlatform.windowWidth = width;
    GLUT.initWindowHeight = TumbrixPlatform.windowHeight = height;
  },

  // The window's first reshape and frame, as GLUT's main loop gives them,
  // with the buffer at the canvas's shown size from the first frame on.
  glutMainLoop__deps: ['$GLUT', '$TumbrixPlatform', 'glutPostRedisplay'],
  glutMainLoop: function() {
    var P = TumbrixPlatform;
    P.watchSize();
    if (GLUT.reshapeFunc) {
      {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(P.windowWidth,
                                                     P.windowHeight);
    }
    _glutPostRedisplay();
    throw 'unwind';
  },

  // A game that takes its pointer callback away (a replay begins) has
  // dropped the drag in progress: the keyboard's aim goes too.
  glutMouseFunc__deps: ['$GLUT', '$TumbrixPlatform'],
  glutMouseFunc: function(func) {
    var P = TumbrixPlatform;
    GLUT.mouseFunc = func;
    if (!func && P.keyAim) {
      P.keyAim = null;
      GLUT.buttons &= ~1;
    }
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
