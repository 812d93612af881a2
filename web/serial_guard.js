// Web Serial calls that may never settle (an adapter that stops answering, a driver that
// hangs) raced against the keyboard: ESC gives up the call after a short grace, so the
// program, which waits on the call, goes on and sees the ESC. A call given up this way is
// left to settle on its own; what it then opens is closed again (`abandoned`).
'use strict';

window.tuergongSerialGuard = (() => {
  const kGraceMs = 300;  // a call that settles this soon after ESC is not given up
  const watchers = new Set();
  let escWaiting = () => false;

  const guard = {
    given_up: Symbol('given up'),
    // The page says how it knows an ESC is waiting, and hands over every key chunk.
    watchKeys(isEscWaiting) { escWaiting = isEscWaiting; },
    keyArrived(chunk) { if (chunk === '\x1b') for (const w of watchers) w(); },

    // The call's result, or guard.given_up once ESC has been pressed (or was waiting) and
    // the grace has passed, or after `boundMs` when given. A rejection passes through.
    race(promise, { boundMs = 0, abandoned = null } = {}) {
      let timer = 0, watcher = null;
      const stop = new Promise((resolve) => {
        const giveUp = () => {
          if (!timer) timer = setTimeout(() => resolve(guard.given_up), kGraceMs);
        };
        watcher = giveUp;
        watchers.add(watcher);
        if (escWaiting()) giveUp();
        if (boundMs > 0) setTimeout(() => resolve(guard.given_up), boundMs);
      });
      return Promise.race([promise, stop]).then((result) => {
        if (result === guard.given_up) promise.then(abandoned || (() => {}), () => {});
        return result;
      }).finally(() => {
        watchers.delete(watcher);
        clearTimeout(timer);
      });
    },
  };
  return guard;
})();
