// A USB serial adapter for the browser journey, in place of the browser's Web Serial:
// the same calls (requestPort, getPorts, open, readable, writable, setSignals, getSignals),
// behaving as a real adapter does: a write resolves once the adapter has the byte, which
// then takes one character time on the wire at the opened rate (a byte written meanwhile
// waits in the adapter), CTS is the far end's RTS, and the far end is the door gong (the
// emulator's engine, build-web/test/gong_double.mjs, whose text addSerialDouble hands over
// as window.serialDoubleGong: it lies outside the page's folder, which holds only what
// the page loads). Injected before the page's own scripts; what happened on the wire is
// kept in window.serialDouble for the journey to check. Faults on request:
// serialDouble.hang.open (getSignals, write) makes the next such call never settle
// (serialDouble.hanging names it then); unplug() and plug() pull the adapter out and put
// it back, as a new port object, with the browser's disconnect and connect events.
(() => {
  const wire = { toGong: [], toPc: [], opened: [], signals: [], hang: {}, hanging: null };
  const hangs = (call) => {
    if (!wire.hang[call]) return false;
    wire.hang[call] = false;
    wire.hanging = call;
    return true;
  };
  const never = new Promise(() => {});
  window.serialDouble = wire;
  let gong = null;
  // Timers set from a message, not from a timer: Chrome stretches timers set from timers.
  const channel = new MessageChannel();
  const hops = [];
  channel.port1.onmessage = () => hops.shift()();
  const hop = (f) => { hops.push(f); channel.port2.postMessage(0); };

  class Port {
    constructor() { this.isOpen = false; this.rts = false; this.dtr = false; }

    async open(options) {
      if (hangs('open')) return never;
      if (this.isOpen) throw new DOMException('The port is already open.', 'InvalidStateError');
      // A journey's stand-in for what the system refuses (another program holds it, ...).
      if (wire.openError) throw new DOMException('Failed to open serial port.', wire.openError);
      if (!gong) {
        const module = URL.createObjectURL(new Blob([window.serialDoubleGong], { type: 'text/javascript' }));
        gong = await (await import(module)).default();
      }
      wire.opened.push(options);
      const bits = 1 + options.dataBits + (options.parity === 'none' ? 0 : 1) + options.stopBits;
      this.charMs = (1000 * bits) / options.baudRate;
      this.isOpen = true;
      this.shifterFreeAt = 0;    // PC to gong: when the adapter's transmitter is free
      this.inFlight = [];        // bytes on the wire to the gong: {byte, arrive}
      this.gongFreeAt = 0;       // gong to PC
      this.toPc = [];            // bytes on the wire to the PC: {byte, arrive}
      this.readable = new ReadableStream({ start: (c) => { this.rc = c; },
                                           cancel: () => { this.rc = null; } });
      this.writable = new WritableStream({ write: (chunk) => this.write(chunk) });
      this.tick();
    }

    async close() {
      this.isOpen = false;
      clearTimeout(this.timer);
      if (this.rc) { try { this.rc.close(); } catch (e) { /* cancelled */ } }
    }

    // Each byte keeps when it was written and whether the gong granted CTS then.
    write(chunk) {
      if (hangs('write')) return never;
      const now = performance.now();
      this.tick();
      const cts = gong._gong_cts(now * 1000) === 1;
      for (const byte of chunk) {
        const start = Math.max(now, this.shifterFreeAt);
        this.shifterFreeAt = start + this.charMs;
        this.inFlight.push({ byte, arrive: this.shifterFreeAt, written: now, cts });
      }
      this.tick();
      return Promise.resolve();
    }

    // Brings the wire and the gong up to now and sets the timer for the next event.
    tick() {
      if (!this.isOpen) return;
      const now = performance.now();
      while (this.inFlight.length && this.inFlight[0].arrive <= now) {
        const b = this.inFlight.shift();
        gong._gong_on_byte(b.byte, b.arrive * 1000);
        wire.toGong.push(b);
      }
      while (this.gongFreeAt <= now) {
        const byte = gong._gong_next_byte(now * 1000, this.rts ? 1 : 0);
        if (byte < 0) break;
        const start = Math.max(this.gongFreeAt, now);
        this.gongFreeAt = start + this.charMs;
        this.toPc.push({ byte, arrive: this.gongFreeAt });
      }
      while (this.toPc.length && this.toPc[0].arrive <= now) {
        const b = this.toPc.shift();
        wire.toPc.push(b);
        if (this.rc) this.rc.enqueue(new Uint8Array([b.byte]));
      }
      const next = [this.inFlight[0]?.arrive, this.toPc[0]?.arrive,
                    this.gongFreeAt > now ? this.gongFreeAt : undefined];
      const gongEvent = gong._gong_next_event(now * 1000);
      if (gongEvent >= 0) next.push(gongEvent / 1000);
      const due = Math.min(...next.filter((t) => t !== undefined));
      clearTimeout(this.timer);
      // Timers drop a fraction of a millisecond: rounded up, the timer never fires before
      // its moment (and the double never looks again and again until then on the page's
      // thread). What the page writes or asks brings the wire up to that moment anyway.
      if (Number.isFinite(due)) this.timer = setTimeout(() => hop(() => this.tick()), Math.max(0, Math.ceil(due - now)));
    }

    async setSignals(s) {
      if ('requestToSend' in s) this.rts = s.requestToSend;
      if ('dataTerminalReady' in s) this.dtr = s.dataTerminalReady;
      wire.signals.push({ at: performance.now(), ...s });
      this.tick();
    }

    async getSignals() {
      if (hangs('getSignals')) return never;
      this.tick();
      const cts = gong._gong_cts(performance.now() * 1000) === 1;
      return { clearToSend: cts, dataSetReady: true, dataCarrierDetect: true, ringIndicator: false };
    }

    getInfo() { return { usbVendorId: 0x0403, usbProductId: 0x6001 }; }
  }

  let port = new Port();
  // The browser keeps a granted port for the origin across reloads.
  let granted = localStorage.getItem('serialDoubleGranted') === '1';
  let plugged = true;
  window.serialDouble.port = port;
  window.serialDouble.gong = () => gong && { stored: gong._gong_blocks_stored(), lines: gong._gong_slot_lines(),
                                              ctsPauseMs: gong._gong_byte_busy_us() / 1000 };
  // The chooser as the user answers it: wire.chooser 'cancel' closes it without a port.
  wire.chooser = 'choose';
  wire.chooserOpened = 0;
  const fake = Object.assign(new EventTarget(), {
    // As in the browser: the chooser needs a gesture (a click or a key), and its choice is
    // remembered.
    requestPort: async () => {
      if (!navigator.userActivation.isActive) throw new DOMException('Must be handling a user gesture', 'SecurityError');
      wire.chooserOpened++;
      if (wire.chooser === 'cancel') throw new DOMException('No port selected by the user.', 'NotFoundError');
      granted = true;
      localStorage.setItem('serialDoubleGranted', '1');
      return port;
    },
    getPorts: async () => (granted && plugged ? [port] : []),
  });
  // The events reach navigator.serial with the port as their target.
  const announce = (type) => {
    const e = new Event(type);
    Object.defineProperty(e, 'target', { value: port });
    fake.dispatchEvent(e);
  };
  wire.unplug = () => {
    plugged = false;
    port.close();
    port.write = () => Promise.reject(new DOMException('The device has been lost.', 'NetworkError'));
    port.open = async () => { throw new DOMException('The device has been lost.', 'NetworkError'); };
    announce('disconnect');
  };
  wire.plug = () => {
    plugged = true;
    port = wire.port = new Port();
    announce('connect');
  };
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => fake, configurable: true });
})();
