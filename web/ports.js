// The page's COM ports as the user meets them: while the transfer screen is open, the
// status bar names what is behind the number it shows; F1 or F2 on COM1 before any adapter
// was chosen opens the browser's port chooser (the key press is the gesture the chooser
// needs) and hands the key on to the program once a port is chosen, so the transfer goes
// on with it. The program reports the shown port through Module.tuergongPortShown.
'use strict';

(function () {
  const tuergong = window.tuergong;
  const serial = tuergong.serial;
  const statusLine = document.getElementById('status');
  const kAbsent = 0, kSim = 2, kWebSerial = 3;  // the program's PortKind
  // The keys as the terminal sends them, for handing a held key on.
  const kKeys = { F1: '\x1bOP', F2: '\x1bOQ' };
  let shown = { n: 0, kind: kAbsent };
  let said = null;  // the status text written here, taken away when the screen closes

  function say(text) {
    statusLine.textContent = text;
    said = text;
  }
  const hex4 = (v) => v.toString(16).padStart(4, '0');
  function adapterName(port) {
    const info = port.getInfo ? port.getInfo() : {};
    return info.usbVendorId === undefined ? 'USB-Adapter'
      : `USB-Adapter ${hex4(info.usbVendorId)}:${hex4(info.usbProductId)}`;
  }
  function describe() {
    const { n, kind } = shown;
    if (kind === kSim) return `COM${n}: Gong-Emulator zum Ausprobieren`;
    if (kind === kWebSerial) {
      return serial.chosen ? `COM${n}: ${adapterName(serial.chosen)}`
        : `COM${n}: USB-Adapter, noch keiner gewählt: F1 oder F2 öffnet die Auswahl`;
    }
    if (n === 1 && !serial.present()) return 'COM1: USB-Adapter gibt es nur in Browsern mit Web Serial';
    return `COM${n}: kein Port`;
  }
  tuergong.describePort = describe;

  window.Module.tuergongPortShown = (n, kind) => {
    shown = { n, kind };
    if (n > 0) {
      say(describe());
    } else {
      if (statusLine.textContent === said) statusLine.textContent = '';
      said = null;
    }
  };

  // Drivers come with Linux; elsewhere an adapter missing from the chooser lacks its driver.
  function platformName() {
    return (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || '';
  }
  const onLinux = () => /linux|cros|chrome os/i.test(platformName());

  // The chooser closed without a port: how to choose one later.
  function notChosen(e) {
    if (e && e.name === 'SecurityError') return 'Kein Zugriff: die Seite darf keine seriellen Ports öffnen';
    return 'Kein Adapter gewählt. Später: F1 oder F2 auf COM1, oder oben »Gong verbinden«.' +
      (onLinux() ? '' : ' Fehlt er in der Auswahl: seinen Treiber installieren.');
  }

  // Why the chosen port did not open, as its everyday cause (one line of the error screen).
  // The browser says little: "NetworkError" is the system's refusal, on Windows and macOS
  // nearly always another program holding the port, on Linux also a missing permission.
  tuergong.serialOpenFault = (e, port) => {
    if (port && port.connected === false) return 'Gerät fehlt: Adapter anstecken, dann neu versuchen';
    switch (e && e.name) {
      case 'InvalidStateError':
        return 'Belegt: erst das andere Programm am Port schließen';
      case 'NotFoundError':
        return 'Gerät fehlt: Adapter anstecken, dann neu versuchen';
      case 'SecurityError':
      case 'NotAllowedError':
        return 'Kein Zugriff: den Port für die Seite im Browser erlauben';
      default:
        return onLinux() ? 'Belegt oder kein Zugriff: Programm am Port schließen, Gruppe dialout'
          : 'Belegt: erst das andere Programm am Port schließen';
    }
  };

  // F1 or F2 on COM1 with no adapter chosen: the chooser, then the key for the program.
  let choosing = false;
  window.addEventListener('keydown', (e) => {
    const data = kKeys[e.key];
    if (!data || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return;
    if (shown.kind !== kWebSerial || serial.chosen || choosing) return;
    e.preventDefault();
    e.stopPropagation();  // the terminal does not send this key now
    choosing = true;
    let choice;
    try {
      choice = navigator.serial.requestPort();
    } catch (err) {
      choice = Promise.reject(err);
    }
    choice.then((port) => {
      serial.chosen = port;
      say(describe());
      tuergong.terminal.input(data);
    }, (err) => say(notChosen(err))).finally(() => {
      choosing = false;
      tuergong.terminal.focus();
    });
  }, true);
})();
