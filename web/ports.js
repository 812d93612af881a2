// The COM ports in the page: while F5 is open the status bar names what is behind the
// shown number (Module.tuergongPortShown); F1 or F2 on COM1 before any adapter was chosen
// opens the port chooser, the key press being the gesture it needs, and hands the key on
// to the program once a port is chosen.
'use strict';

(function () {
  const tg = window.tuergong, serial = tg.serial, bar = document.getElementById('status');
  const kSim = 2, kWebSerial = 3;  // the program's PortKind
  const kKeys = { F1: '\x1bOP', F2: '\x1bOQ' };  // as the terminal sends them
  let shown = { n: 0, kind: 0 }, said = null, choosing = false;

  function say(text) { bar.textContent = said = text; }
  const hex4 = (v) => v.toString(16).padStart(4, '0');
  function describe() {
    const { n, kind } = shown;
    if (kind === kSim) return `COM${n}: Gong-Emulator zum Ausprobieren`;
    if (kind === kWebSerial) {
      if (!serial.chosen) return `COM${n}: USB-Adapter, noch keiner gewählt: F1 oder F2 öffnet die Auswahl`;
      const info = serial.chosen.getInfo ? serial.chosen.getInfo() : {};
      return `COM${n}: USB-Adapter` +
        (info.usbVendorId === undefined ? '' : ` ${hex4(info.usbVendorId)}:${hex4(info.usbProductId)}`);
    }
    return n === 1 && !serial.present() ? 'COM1: USB-Adapter gibt es nur in Browsern mit Web Serial'
      : `COM${n}: kein Port`;
  }
  window.Module.tuergongPortShown = (n, kind) => {
    shown = { n, kind };
    if (n > 0) say(describe());
    else if (bar.textContent === said) bar.textContent = '';
  };

  // Linux brings the adapters' drivers; elsewhere one missing from the chooser lacks its own.
  const onLinux = () => /linux|cros|chrome os/i.test(
    (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || '');

  // Why the chosen port did not open, as its everyday cause. The browser says little: a
  // NetworkError is the system's refusal, on Windows and macOS nearly always another
  // program holding the port, on Linux also a missing permission.
  tg.serialOpenFault = (e, port) => {
    const name = port && port.connected === false ? 'NotFoundError' : e && e.name;
    if (name === 'InvalidStateError') return 'Belegt: erst das andere Programm am Port schließen';
    if (name === 'NotFoundError') return 'Gerät fehlt: Adapter anstecken, dann neu versuchen';
    if (name === 'SecurityError' || name === 'NotAllowedError') return 'Kein Zugriff: den Port für die Seite im Browser erlauben';
    return onLinux() ? 'Belegt oder kein Zugriff: Programm am Port schließen, Gruppe dialout'
      : 'Belegt: erst das andere Programm am Port schließen';
  };

  window.addEventListener('keydown', (e) => {
    const data = kKeys[e.key];
    if (!data || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return;
    if (shown.kind !== kWebSerial || serial.chosen || choosing) return;
    e.preventDefault();
    e.stopPropagation();  // the terminal does not send this key now
    choosing = true;
    new Promise((resolve) => resolve(navigator.serial.requestPort())).then((port) => {
      serial.chosen = port;
      say(describe());
      tg.terminal.input(data);
    }, (err) => say(err && err.name === 'SecurityError'
      ? 'Kein Zugriff: die Seite darf keine seriellen Ports öffnen'
      : 'Kein Adapter gewählt. Später: F1 oder F2 auf COM1, oder oben »Gong verbinden«.' +
        (onLinux() ? '' : ' Fehlt er in der Auswahl: seinen Treiber installieren.'))).finally(() => {
      choosing = false;
      tg.terminal.focus();
    });
  }, true);
})();
