// The page's service worker: keeps a copy of the page and of the three
// programs, so that after one visit the page works without a network.
// Asks the network first, so that a new version is used as soon as it is
// published, and falls back on the copy when the network fails or is slow.
'use strict';

const CACHE = 'qrntools-page-1';
const FILES = [
  './', 'index.html', 'page.css', 'page.js', 'project.js', 'worker.js', 'project-worker.js', 'explain.js', 'zip.js',
  'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png',
  'srcpack.js', 'srcpack.wasm', 'srcunpack.js', 'srcunpack.wasm', 'incpack.js', 'incpack.wasm',
];
const NETWORK_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const network = fetch(request).then((response) => {
      if (response.ok && response.type === 'basic') cache.put(request, response.clone());
      return response;
    });
    network.catch(() => {});
    const slow = new Promise((resolve) => setTimeout(resolve, NETWORK_WAIT_MS));
    try {
      const response = await Promise.race([network, slow.then(() => null)]);
      if (response && response.ok) return response;
    } catch (error) {
      // Offline: the copy below.
    }
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    return network;
  })());
});
