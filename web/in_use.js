// What the page does once the editor is in use (its first key), so that its start waits
// for neither: L:'s QUELLEN gets the library's sources (quellen.json), and the page is kept
// for use without a network by its service worker (sw.js, the files of one build), which
// a visit that never used the editor does not install. (What the worker tells the page,
// page.js hears from the start.) Service workers need a secure origin (HTTPS, or localhost
// and 127.0.0.1); elsewhere the page runs as before, online only.
'use strict';

(function () {
  const tuergong = window.tuergong;
  const settle = tuergong.offline.settle;
  fetch('quellen.json').then((r) => r.json()).then((texts) => {
    const dir = '/lieder/quellen';
    FS.chmod(dir, 0o755);
    for (const [name, text] of Object.entries(texts)) {
      FS.writeFile(`${dir}/${name}`, text);
      FS.chmod(`${dir}/${name}`, 0o444);
    }
    FS.chmod(dir, 0o555);
  }).catch((e) => console.warn('L:\\QUELLEN: ' + e)).finally(settle.inUse);

  if (!('serviceWorker' in navigator) || !window.isSecureContext) {
    settle.offline(null);
    return;
  }
  navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready)
    .then((registration) => {
      registration.active.postMessage('build');
      settle.offline(registration);
    }, (e) => {
      console.warn('Service Worker: ' + e);
      settle.offline(null);
    });
})();
