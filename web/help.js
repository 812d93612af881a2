// The help ("Hilfe" in the toolbar; no key of the editor is taken for it): the keys of each
// screen, the toolbar, the emulated gong on COM2, the adapter on COM1, the drives, and the
// two pictures. The page loads this script when the help is first asked for, and the
// pictures when it opens. ESC or "Schließen" closes it and the terminal has the keys again.
'use strict';

(function () {
  const tuergong = window.tuergong;
  // The keys of every screen, as the README lists them.
  const keys = [
    ['Titelbild', 'Leertaste beginnt, ESC beendet'],
    ['Editor', '↑ ↓ Tonhöhe, ← längere Note, → kürzere Note, V punktiert, P Pause, Bild↑ Bild↓ ' +
     'Zeile wechseln, RETURN Zeile anhängen, Einfg Zeile einfügen, Entf Zeile löschen, ' +
     'S schneller, L langsamer, F2 abspielen, F3 speichern, F4 laden, F5 zum Gong, ' +
     'ESC beenden ohne zu speichern'],
    ['Abspielen (F2)', 'Leertaste hält nach der klingenden Zeile an'],
    ['Speichern (F3)', 'a–z 0–9 Name (bis 7 Zeichen), ← Rücktaste korrigiert, RETURN bestätigt, ' +
     'ESC bricht ab; danach speichert eine beliebige Taste, ESC geht zurück'],
    ['Laden (F4)', '↑ ↓ wählen, RETURN lädt die Datei oder öffnet das Verzeichnis, A–Z wechselt ' +
     'das Laufwerk (L: die Liedersammlung), ESC bricht ab'],
    ['Übertragen (F5)', '↑ ↓ COM-Port wählen, F1 Melodie in den Gong speichern und vergleichen, ' +
     'F2 Melodie aus dem Gong lesen, ESC zurück'],
  ];
  const toolbar = [
    ['Gong verbinden', 'wählt den USB-Seriell-Adapter, an dem der Gong hängt (COM1); der ' +
     'Browser merkt sich die Wahl'],
    ['Hochladen …', 'legt Melodien (.lid, Textform .txt, RTTTL, MIDI, ABC) ins aktuelle Verzeichnis, ' +
     'umgewandelt wie von tuergong-lid; Dateien lassen sich auch auf die Seite ziehen'],
    ['Herunterladen …', 'zeigt die Dateien von C: und L: zum Speichern auf dem Rechner'],
    ['Laufwerk C: als .zip', 'speichert alle Dateien von C: in einem Archiv'],
    ['Noten', 'zeigt die Melodie als Noten neben dem Editor (oder verbirgt sie); während F2 ist ' +
     'die klingende Note markiert'],
    ['Hilfe', 'diese Seite'],
  ];
  const pictures = [
    ['Notenschule.jpg', 'Die Notenschule: die 36 Töne des Gongs mit den Namen des Editors, die ' +
     'Pause, die zehn Längen, was der Punkt tut und wie die Geschwindigkeit das Tempo gibt.'],
    ['Noten-Beispiel.jpg', 'Ein Beispiel: eine bekannte Melodie als Noten und als Zeilen des ' +
     'Editors.'],
  ];

  const style = document.createElement('style');
  style.textContent = `
    #helpDialog { max-width: 60em; width: calc(100% - 2em); max-height: calc(100% - 2em);
                  padding: 0; border: 2px solid #00aaaa; background: #fff; color: #000;
                  font: 15px/1.4 "DejaVu Sans", Arial, sans-serif; }
    #helpDialog::backdrop { background: rgba(0, 0, 0, .6); }
    #helpDialog header { position: sticky; top: 0; display: flex; justify-content: space-between;
                         align-items: center; padding: .4em .8em; background: #0000aa; color: #fff; }
    #helpDialog header button { font: inherit; background: #00aaaa; border: 0; padding: .2em .7em; }
    #helpDialog section { padding: 0 1em; }
    #helpDialog table { border-collapse: collapse; }
    #helpDialog td, #helpDialog th { border: 1px solid #aaa; padding: .2em .4em; text-align: left;
                                     vertical-align: top; }
    #helpDialog figure { margin: 1em 0; }
    #helpDialog img { max-width: 100%; height: auto; border: 1px solid #aaa; }`;
  document.head.appendChild(style);

  function element(tag, text, attributes = {}) {
    const e = document.createElement(tag);
    if (text) e.textContent = text;
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    return e;
  }
  function table(rows, heads) {
    const t = element('table');
    const head = t.appendChild(element('tr'));
    for (const h of heads) head.appendChild(element('th', h));
    for (const [a, b] of rows) {
      const tr = t.appendChild(element('tr'));
      tr.appendChild(element('td', a));
      tr.appendChild(element('td', b));
    }
    return t;
  }
  function section(title, ...parts) {
    const s = element('section');
    s.appendChild(element('h3', title));
    for (const p of parts) s.appendChild(typeof p === 'string' ? element('p', p) : p);
    return s;
  }

  const dialog = element('dialog', '', { id: 'helpDialog', 'aria-labelledby': 'helpTitle' });
  const header = dialog.appendChild(element('header'));
  header.appendChild(element('strong', 'Hilfe zum Türgong-Melodie-Editor', { id: 'helpTitle' }));
  const close = header.appendChild(element('button', 'Schließen (ESC)', { type: 'button' }));
  close.addEventListener('click', () => dialog.close());

  const keysTable = table(keys, ['Bild', 'Tasten']);
  keysTable.id = 'helpKeys';
  dialog.append(
    section('Ausprobieren ohne Gong',
      'Mit F5 öffnet sich das Übertragungsbild. Mit ↑ oder ↓ COM-Port 2 wählen: dort hängt ' +
      'ein nachgebildeter (emulierter) Gong, der wie ein echter antwortet. F1 speichert die ' +
      'Melodie in ihm und vergleicht seine Antwort, F2 liest sie wieder aus.'),
    section('Den Gong anschließen',
      'Den Gong mit einem Nullmodemkabel an einen USB-Seriell-Adapter anschließen und den ' +
      'Adapter an den Rechner stecken. Dann oben »Gong verbinden« klicken und den Adapter ' +
      'wählen (nur in Chrome, Edge und Opera am Desktop, die Web Serial haben). Im Editor ' +
      'F5, COM-Port 1, F1 überträgt die Melodie mit 300 Baud.'),
    section('Tasten', keysTable),
    section('Die Leiste oben', table(toolbar, ['Knopf', 'Was er tut'])),
    section('Laufwerke',
      'C: ist der Speicher dieses Browsers für diese Seite; was dort gespeichert ist, bleibt ' +
      'auch nach dem Schließen. L: ist die Liedersammlung (mit inhalt.txt und den Quellen), nur ' +
      'zum Lesen: F4, dann L. Die Seite läuft auch ohne Netz, wenn sie einmal benutzt ' +
      'wurde, und lässt sich als App installieren.'),
  );
  const figures = section('Die Bilder zum Ausdrucken');
  for (const [file, caption] of pictures) {
    const figure = figures.appendChild(element('figure'));
    // The pictures are large: they load when the help first opens.
    figure.appendChild(element('img', '', { 'data-src': file, alt: caption, width: 1200 }));
    const text = figure.appendChild(element('figcaption', caption + ' '));
    text.appendChild(element('a', file + ' herunterladen', { href: file, download: file }));
  }
  dialog.append(figures);
  const build = dialog.appendChild(element('p', '', { id: 'helpBuild' }));
  build.style.padding = '0 1em';
  document.body.appendChild(dialog);

  dialog.addEventListener('close', () => tuergong.terminal.focus());
  tuergong.openHelp = () => {
    for (const img of dialog.querySelectorAll('img[data-src]')) {
      img.src = img.dataset.src;
      img.removeAttribute('data-src');
    }
    const b = tuergong.offline && tuergong.offline.build;
    build.textContent = b ? `Fassung ${b}, auch ohne Netz bereit.` : '';
    dialog.showModal();
    close.focus();
  };
  tuergong.help = dialog;
})();
