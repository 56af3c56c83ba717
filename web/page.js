// SPDX-License-Identifier: MIT
// Binds the game to its page: the canvas it draws on, no context menu over
// the table, and the ended state once the game ends.
var Module = typeof Module != 'undefined' ? Module : {};
(function() {
  var canvas = document.getElementById('canvas');
  Module['canvas'] = canvas;
  canvas.addEventListener('contextmenu', function(event) {
    event.preventDefault();
  });
  Module['onGameEnded'] = function() {
    document.body.classList.add('ended');
    document.getElementById('ended').hidden = false;
  };
})();
