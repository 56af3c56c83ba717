// SPDX-License-Identifier: MIT
// Binds the game to its page: the canvas it draws on, no context menu over
// the table, the loading word until the first frame, the ended state once
// the game ends (with a button that starts a new game), the New game
// button, a message in place of the table when the browser has no WebGL or
// the game cannot start, and the service worker that keeps the page's files
// for playing offline.
var Module = typeof Module != 'undefined' ? Module : {};
(function() {
  var canvas = document.getElementById('canvas');
  Module['canvas'] = canvas;
  canvas.addEventListener('contextmenu', function(event) {
    event.preventDefault();
  });
  // A new game is a new page: the page loads afresh (from the worker's
  // cache when offline), without the address's shot, so the game starts
  // from its opening table. Play again, in the ended state, takes the
  // focus, so Enter or Space plays again at once; New game, beside the
  // title, does the same at any time, also during a replay, and is a touch
  // screen's way to end a game and start again, where a keyboard has q.
  var newGame = function() {
    location.replace(location.pathname + location.search);
  };
  var playAgain = document.getElementById('play-again');
  playAgain.addEventListener('click', newGame);
  document.getElementById('new-game').addEventListener('click', newGame);
  var loading = document.getElementById('loading');
  var drawn = false;
  Module['onFirstFrame'] = function() {
    drawn = true;
    loading.hidden = true;
  };
  // The game's files did not load or it failed on its way to the first
  // frame: the loading word would wait for ever.
  Module['onAbort'] = function() {
    if (drawn) return;
    loading.hidden = true;
    document.body.classList.add('no-game');
    document.getElementById('no-start').hidden = false;
  };
  Module['onGameEnded'] = function() {
    document.getElementById('ended').hidden = false;
    playAgain.focus();
  };
  Module['onNoWebGL'] = function() {
    loading.hidden = true;
    document.body.classList.add('no-webgl', 'no-game');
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
// Records and shot links. The game does the work (tumbrix_* in
// src/web_page.cpp); this passes text between it and the page: each shot's
// link into the address (replacing the entry, adding none), a link
// in the address to the game, at load and when the address's fragment
// changes, a record out as a file to download, and a record in from the
// file chooser or a file dropped on the page.
(function() {
  var started = false;
  var message = document.getElementById('page-message');
  var openButton = document.getElementById('open-record');
  var chooser = document.getElementById('record-file');
  var say = function(text) { message.textContent = text; };
  var give = function(slot, text) {
    var size = lengthBytesUTF8(text);
    stringToUTF8(text, _tumbrix_page_text(slot, size), size + 1);
  };
  var playLink = function() {
    var link = location.hash.slice(1);
    if (!started || !link || Module['tumbrixPlatform'].ended) return;
    give(0, link);
    say(UTF8ToString(_tumbrix_play_link()));
  };
  var openRecord = function(file) {
    if (!started || Module['tumbrixPlatform'].ended) return;
    give(1, file.name);
    // A file larger than any record is refused unread.
    var refused = UTF8ToString(_tumbrix_record_too_large(file.size));
    if (refused) {
      say(refused);
      return;
    }
    // The file's bytes as they are, for the game to judge as the desktop
    // does: no decoding, no byte-order mark taken off.
    file.arrayBuffer().then(function(buffer) {
      if (Module['tumbrixPlatform'].ended) return;
      var bytes = new Uint8Array(buffer);
      var at = _tumbrix_page_text(0, bytes.length);
      HEAPU8.set(bytes, at);
      bytes = buffer = null;
      give(1, file.name);
      var said = UTF8ToString(_tumbrix_open_record());
      // A record replaying is no shot of this address.
      if (_tumbrix_replaying()) {
        history.replaceState(history.state, '', location.pathname +
                             location.search);
      }
      say(said);
    }, function() {
      say('The file ' + file.name + ' cannot be read.');
    });
  };
  Module['onPageNews'] = function(what) {
    if (what == 0) {
      history.replaceState(history.state, '',
                           '#' + UTF8ToString(_tumbrix_link()));
      if (!_tumbrix_replaying()) say('');
    } else {
      say(UTF8ToString(_tumbrix_replay_message()));
    }
  };
  var ended = Module['onGameEnded'];
  Module['onGameEnded'] = function() {
    ended();
    openButton.disabled = true;
  };
  Module['postRun'] = [function() {
    if (Module['tumbrixPlatform'].ended) return;
    _tumbrix_page_start();
    started = true;
    playLink();
  }];
  window.addEventListener('hashchange', playLink);
  document.getElementById('save-record').addEventListener('click', function() {
    if (!started) return;
    var at = _tumbrix_record_text();
    var bytes = HEAPU8.slice(at, at + _tumbrix_record_size());
    var url = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = 'tumbrix-record.txt';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 1000);
  });
  openButton.addEventListener('click', function() { chooser.click(); });
  chooser.addEventListener('change', function() {
    if (chooser.files.length) openRecord(chooser.files[0]);
    chooser.value = '';
  });
  var hasFiles = function(event) {
    return event.dataTransfer &&
        Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  };
  window.addEventListener('dragover', function(event) {
    if (!hasFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('drop', function(event) {
    if (!hasFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer.files.length) openRecord(event.dataTransfer.files[0]);
  });
})();
