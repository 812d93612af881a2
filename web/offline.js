// The page as an app that starts without a network: its service worker (sw.js) keeps the
// files of one build. It is registered once the page has loaded, so that it fetches its
// copies after the page's own start and not in its way. A worker of a new build tells the
// page when it has replaced the old build's files. Service workers need a secure origin
// (HTTPS, or localhost and 127.0.0.1); elsewhere the page runs as before, online only.
'use strict';

(function () {
  const tuergong = window.tuergong;
  tuergong.offline = { build: null, ready: null };
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.addEventListener('message', (e) => {
    if (!e.data || !e.data.tuergong) return;
    if (e.data.tuergong === 'updated') {
      tuergong.say('Neue Fassung des Editors geladen: sie gilt, sobald die Seite neu geladen ' +
                   'wird (vorher speichern).');
    }
    if (e.data.tuergong === 'build') tuergong.offline.build = e.data.build;
  });
  navigator.serviceWorker.startMessages();
  tuergong.offline.ready = new Promise((resolve) => {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready)
        .then((registration) => {
          registration.active.postMessage('build');
          resolve(registration);
        }, (e) => {
          console.warn('Service Worker: ' + e);
          resolve(null);
        });
    });
  });
})();
