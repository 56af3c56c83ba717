// SPDX-License-Identifier: MIT
// Installed and offline: after one visit the page plays without the
// network, under any path, and a rebuild shows on the next visit; a server
// that knows no wasm type serves it too.

import {
  hostCopies, newBuildInCharge, offline, visit, workerInControl,
} from './hosts.mjs';
import {
  cueCentre, open, otherBrowser, playAgain, restsAsTraced, shoot, test,
} from './checks.mjs';

test('after one visit it plays offline, under any path; a rebuild shows on ' +
     'the next visit', async () => {
  const h = await hostCopies(['games/tumbrix']);
  try {
    const b = await otherBrowser();
    const g = await open({inBrowser: b, url: h.url('games/tumbrix')});
    await workerInControl(g);
    await offline(h, [g], true);
    await visit(g, 'offline', '1');
    await shoot(g, cueCentre, [75, 425]);
    await restsAsTraced(g, cueCentre, [75, 425], 'offline');
    // Played again offline, the page comes from the worker's cache.
    await playAgain(g, 'click', 'offline');
    await shoot(g, cueCentre, [75, 425]);
    await restsAsTraced(g, cueCentre, [75, 425], 'offline, played again');
    const version = h.rebuild('games/tumbrix', 2);
    await offline(h, [g], false);
    await visit(g, 'the next visit', '2');
    // The new build's worker takes over, its files cached, the old dropped.
    await newBuildInCharge(g, version);
    await offline(h, [g], true);
    await visit(g, 'offline after the rebuild', '2');
  } finally {
    await h.close();
  }
});

test('a server that knows no wasm type serves it too', async () => {
  const g = await open({path: '/plain/'});
  await shoot(g, cueCentre, [125, 425]);
  await restsAsTraced(g, cueCentre, [125, 425], 'the shot');
  await g.page.close();
});
