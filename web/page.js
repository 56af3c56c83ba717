// SPDX-License-Identifier: MIT
// Binds the game to its page: the canvas it draws on, no context menu over
// the table, the ended state once the game ends (with a button that starts
// a new game), a message in place of the table when the browser has no
// WebGL, and the service worker that keeps the page's files for playing
// offline.
var Module = typeof Module != 'undefined' ? Module : {};
(function() {
  var canvas = document.getElementById('canvas');
  Module['canvas'] = canvas;
  canvas.addEventListener('contextmenu', function(event) {
    event.preventDefault();
  });
  // A new game is a new page: the page loads afresh (from the worker's
  // cache when offline), so the game starts from its opening table. The
  // button takes the focus, so Enter or Space plays again at once.
  var playAgain = document.getElementById('play-again');
  playAgain.addEventListener('click', function() {
    location.reload();
  });
  Module['onGameEnded'] = function() {
    document.getElementById('ended').hidden = false;
    playAgain.focus();
  };
  Module['onNoWebGL'] = function() {
    document.body.classList.add('no-webgl');
    document.getElementById('no-webgl').hidden = false;
  };
  // The toolchain's GL emulation announces itself on every load with three
  // warnings meant for the game's developers, not its players; anything else
  // goes to the console as before.
  Module['printErr'] = function(text) {
    if (/^WARNING: using emscripten GL (emulation|immediate mode)/.test(text)) {
      return;
    }
    console.warn(text);
  };
  // Where the browser allows one (HTTPS or localhost), a worker keeps the
  // page's files so that it plays offline; without it the page plays online.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function() {});
  }
})();
