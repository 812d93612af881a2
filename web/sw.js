// The page's service worker: keeps exactly the page's files of one build in a cache of their
// own and serves them from there, so the editor starts without a network. The build fills
// in its version and the files with their SHA-256; every build is therefore a new worker,
// which the browser installs at the next visit: it fetches the new build whole, checks every
// file against the build's digest (a server caught half-way through an update makes the
// install fail and the old build stays in charge), takes over, deletes the old build's cache
// and tells the page, which says so in its status line.
'use strict';

const kBuild = '%BUILD%';
const kFiles = [/* %FILES% */];
// One cache per build and place: two copies of the page on one host (two folders) keep
// their own.
const kPrefix = `tuergong ${self.registration.scope} `;
const kCache = kPrefix + kBuild;
const kPage = new URL('tuergong.html', self.location).href;
const kKept = new Set(kFiles.map((f) => new URL(f.path, self.location).href));

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

async function fetchChecked(file) {
  const url = new URL(file.path, self.location).href;
  // Past the browser's HTTP cache, which may still hold the previous build's file.
  const response = await fetch(url, { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${file.path}: ${response.status}`);
  const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  if (digest !== file.sha256) throw new Error(`${file.path} is not the file of build ${kBuild}`);
  return [url, response];
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    try {
      const fetched = await Promise.all(kFiles.map(fetchChecked));
      const cache = await caches.open(kCache);
      await Promise.all(fetched.map(([url, response]) => cache.put(url, response)));
    } catch (e) {
      await caches.delete(kCache);
      throw e;
    }
  })());
  // The new build takes over as soon as it is complete; the page already open goes on
  // with what it has loaded.
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const old = (await caches.keys()).filter((k) => k.startsWith(kPrefix) && k !== kCache);
    await Promise.all(old.map((k) => caches.delete(k)));
    await self.clients.claim();
    if (old.length === 0) return;
    for (const client of await self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
      client.postMessage({ tuergong: 'updated', build: kBuild });
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  // The folder itself opens the page.
  const key = request.mode === 'navigate' && url.href === self.registration.scope ? kPage : url.href;
  if (!kKept.has(key)) return;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(key))
    .then((cached) => cached || fetch(request)));
});

// The page asks which build serves it (the help names it).
self.addEventListener('message', (event) => {
  if (event.data === 'build') event.source.postMessage({ tuergong: 'build', build: kBuild });
});
